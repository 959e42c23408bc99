// The source editor: CodeMirror with line numbers, the morwen highlighting
// and the messages of the last assembly shown at their lines.
import { EditorView, basicSetup } from 'codemirror';
import { keymap } from '@codemirror/view';
import { EditorState, Prec } from '@codemirror/state';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { morwenLanguage } from './highlight.js';

export class SourceEditor {
  /// `onChange(text)` after every edit; `onAssemble()` on Ctrl-Enter.
  constructor(parent, { onChange, onAssemble }) {
    this.silent = false;
    this.view = new EditorView({
      parent,
      state: this.makeState('', onChange, onAssemble),
    });
    this.onChange = onChange;
    this.onAssemble = onAssemble;
  }

  makeState(text, onChange, onAssemble) {
    return EditorState.create({
      doc: text,
      extensions: [
        Prec.highest(keymap.of([{ key: 'Mod-Enter', run: () => { onAssemble(); return true; } }])),
        basicSetup,
        morwenLanguage(),
        lintGutter(),
        EditorView.updateListener.of((update) => {
          if (update.docChanged && !this.silent) onChange(update.state.doc.toString());
        }),
      ],
    });
  }

  /// Shows another file (no change is reported for it).
  load(text) {
    this.view.setState(this.makeState(text, this.onChange, this.onAssemble));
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

  /// Messages [{line, severity, text}] of this file.
  showMessages(messages) {
    const doc = this.view.state.doc;
    const diagnostics = messages.filter((m) => m.line >= 1 && m.line <= doc.lines).map((m) => {
      const line = doc.line(m.line);
      return { from: line.from, to: line.to, severity: m.severity, message: m.text };
    });
    this.view.dispatch(setDiagnostics(this.view.state, diagnostics));
  }
}
