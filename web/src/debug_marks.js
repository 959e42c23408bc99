// The editor's part of debugging: a gutter where a click sets or clears a
// breakpoint on a line, and the mark of the line the program stopped at.
// Both are kept as positions in the text, so they move with its edits.
import { gutter, GutterMarker, Decoration, EditorView } from '@codemirror/view';
import { StateField, StateEffect, RangeSet } from '@codemirror/state';

const toggleBreakpoint = StateEffect.define(); // the position of a line's start
const setStopLine = StateEffect.define();      // a line number, or null

class BreakpointMarker extends GutterMarker {
  constructor(className) {
    super();
    this.className = className;
  }

  toDOM() {
    const dot = document.createElement('span');
    dot.className = this.className;
    dot.textContent = '●';
    return dot;
  }
}
const breakpointMarker = new BreakpointMarker('cm-breakpoint');
// The gutter's width, kept by an invisible dot.
const spacerMarker = new BreakpointMarker('cm-breakpoint-spacer');

const hasMarkAt = (set, position) => {
  let found = false;
  set.between(position, position, (from) => { if (from === position) found = true; });
  return found;
};

const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    set = set.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(toggleBreakpoint)) continue;
      set = hasMarkAt(set, effect.value)
        ? set.update({ filter: (from) => from !== effect.value })
        : set.update({ add: [breakpointMarker.range(effect.value)] });
    }
    return set;
  },
});

const stopLineMark = Decoration.line({ class: 'cm-stop-line' });
const stopLineField = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setStopLine)) continue;
      const doc = transaction.state.doc;
      marks = effect.value && effect.value <= doc.lines
        ? Decoration.set([stopLineMark.range(doc.line(effect.value).from)]) : Decoration.none;
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/// The extension; `onToggle()` after each click that set or cleared one.
export function debugMarks(onToggle) {
  return [
    breakpointField,
    stopLineField,
    gutter({
      class: 'cm-breakpoint-gutter',
      markers: (view) => view.state.field(breakpointField),
      initialSpacer: () => spacerMarker,
      renderEmptyElements: true,
      domEventHandlers: {
        mousedown(view, line) {
          view.dispatch({ effects: toggleBreakpoint.of(line.from) });
          onToggle();
          return true;
        },
      },
    }),
  ];
}

/// The lines (from 1) that hold a breakpoint in `state`.
export function breakpointLines(state) {
  const lines = [];
  const field = state.field(breakpointField, false);
  if (!field) return lines;
  for (let cursor = field.iter(); cursor.value; cursor.next()) lines.push(state.doc.lineAt(cursor.from).number);
  return lines;
}

/// Marks line `line` (from 1) of the text in `view` as where the program
/// stopped; null takes the mark away.
export function markStopLine(view, line) {
  view.dispatch({ effects: setStopLine.of(line), scrollIntoView: false });
  if (line) view.dispatch({ effects: EditorView.scrollIntoView(view.state.doc.line(line).from, { y: 'nearest' }) });
}
