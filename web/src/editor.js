// The source editor: CodeMirror with line numbers, the morwen highlighting,
// labels kept in column 0 and the messages of the last assembly shown at
// their lines. Each open file keeps its own editor state, and with it its
// undo history, and its breakpoints, for as long as the page is open.
import { EditorView, basicSetup } from 'codemirror';
import { keymap } from '@codemirror/view';
import { EditorState, Prec, Annotation, Transaction } from '@codemirror/state';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { morwenLanguage } from './highlight.js';
import { labelIndent } from './indent.js';
import { debugMarks, breakpointLines, markStopLine } from './debug_marks.js';

// Marks a change that came from elsewhere (another tab), not from typing.
const fromElsewhere = Annotation.define();

// The smallest change that turns `before` into `after`, so that the
// cursor and the history of the rest of the text stay where they are.
function difference(before, after) {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before[start] === after[start]) start++;
  let end = 0;
  while (end < shorter - start && before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
  return { from: start, to: before.length - end, insert: after.slice(start, after.length - end) };
}

export class SourceEditor {
  /// `onChange(name, text)` after every edit typed into file `name`;
  /// `onAssemble()` on Ctrl-Enter; `onBreakpoints(name)` after a click in
  /// the breakpoint gutter of file `name`.
  constructor(parent, { onChange, onAssemble, onBreakpoints = () => {} }) {
    this.onChange = onChange;
    this.onAssemble = onAssemble;
    this.onBreakpoints = onBreakpoints;
    this.states = new Map(); // name -> EditorState of a file not in view
    this.name = null;        // the file in view
    this.view = new EditorView({ parent, state: this.makeState('') });
  }

  makeState(text) {
    return EditorState.create({
      doc: text,
      extensions: [
        Prec.highest(keymap.of([{ key: 'Mod-Enter', run: () => { this.onAssemble(); return true; } }])),
        basicSetup,
        morwenLanguage(),
        labelIndent(),
        lintGutter(),
        debugMarks(() => this.onBreakpoints(this.name)),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged || this.name === null) return;
          if (update.transactions.every((tr) => tr.annotation(fromElsewhere))) return;
          this.onChange(this.name, update.state.doc.toString());
        }),
      ],
    });
  }

  /// Shows file `name` holding `text`: the state it had when last shown,
  /// brought up to `text` when that changed meanwhile.
  show(name, text) {
    if (this.name !== null && this.name !== name) this.states.set(this.name, this.view.state);
    let state = this.name === name ? this.view.state : this.states.get(name);
    if (!state) state = this.makeState(text);
    else if (state.doc.toString() !== text) state = this.changedElsewhere(state, text);
    this.states.delete(name);
    this.name = name;
    if (state !== this.view.state) this.view.setState(state);
  }

  // The state with its text replaced by `text`, outside its undo history.
  changedElsewhere(state, text) {
    return state.update({
      changes: difference(state.doc.toString(), text),
      annotations: [fromElsewhere.of(true), Transaction.addToHistory.of(false)],
    }).state;
  }

  /// Another tab changed file `name` to `text`.
  replace(name, text) {
    if (name === this.name) {
      if (this.text() === text) return;
      this.view.dispatch({
        changes: difference(this.text(), text),
        annotations: [fromElsewhere.of(true), Transaction.addToHistory.of(false)],
      });
    } else if (this.states.has(name)) {
      this.states.set(name, this.changedElsewhere(this.states.get(name), text));
    }
  }

  /// No file in view (the last one was deleted).
  clear() {
    if (this.name !== null) this.states.set(this.name, this.view.state);
    this.name = null;
    this.view.setState(this.makeState(''));
  }

  /// File `name` is gone; `renamedTo` keeps its state under the new name.
  forget(name, renamedTo = null) {
    const state = name === this.name ? this.view.state : this.states.get(name);
    this.states.delete(name);
    if (renamedTo && state) this.states.set(renamedTo, state);
    if (name === this.name) this.name = renamedTo;
  }

  text() {
    return this.view.state.doc.toString();
  }

  /// Puts the cursor at the start of line `line` (from 1) and shows it.
  goToLine(line) {
    const doc = this.view.state.doc;
    const target = doc.line(Math.max(1, Math.min(line, doc.lines)));
    this.view.dispatch({ selection: { anchor: target.from }, scrollIntoView: true });
    this.view.focus();
  }

  /// name -> the lines with a breakpoint, for every file that has one.
  breakpoints() {
    const all = new Map(this.states);
    if (this.name !== null) all.set(this.name, this.view.state);
    const lines = new Map();
    for (const [name, state] of all) if (breakpointLines(state).length) lines.set(name, breakpointLines(state));
    return lines;
  }

  /// The breakpoint lines of file `name`.
  breakpointsOf(name) {
    const state = name === this.name ? this.view.state : this.states.get(name);
    return state ? breakpointLines(state) : [];
  }

  /// Marks line `line` of the file in view as where the program stopped
  /// (null: nowhere).
  markStopLine(line) {
    markStopLine(this.view, line);
  }

  /// Messages [{line, severity, text}] of the file in view.
  showMessages(messages) {
    const doc = this.view.state.doc;
    const diagnostics = messages.filter((m) => m.line >= 1 && m.line <= doc.lines).map((m) => {
      const line = doc.line(m.line);
      return { from: line.from, to: line.to, severity: m.severity, message: m.text };
    });
    this.view.dispatch(setDiagnostics(this.view.state, diagnostics));
  }
}
