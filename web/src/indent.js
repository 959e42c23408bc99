// Indentation that knows the source language's labels: a label typed at
// the start of a line goes to column 0 as soon as its colon is typed, and
// a new line starts in the column of the statement above it (after that
// line's label, if it has one), so that statements line up; after a blank
// line, in column 0.
import { EditorState, countColumn } from '@codemirror/state';
import { indentService } from '@codemirror/language';

// A label as the assembler reads it at the start of a line.
const kLabelStart = /^[A-Za-z][^\s*:#<=>]*:/;
// The line so far, when its colon just made it a label.
const kLabelTyped = /^\s*[A-Za-z][^\s*:#<=>]*:$/;

// The column of the statement on `line`: after a label and the spaces
// behind it, else after the indentation. Null for a comment line, which
// says nothing of where statements stand; 0 for a blank line, after which
// a new part of the program starts.
function statementColumn(line, tabSize) {
  if (!line.trim()) return 0;
  if (/^\s*\*/.test(line)) return null;
  const label = kLabelStart.exec(line);
  const rest = label ? line.slice(label[0].length) : line;
  const spaces = /^\s*/.exec(rest)[0];
  if (label && spaces.length === rest.length) return null; // a label alone
  return countColumn(line.slice(0, line.length - rest.length + spaces.length), tabSize);
}

function indentation(context, pos) {
  const after = context.textAfterPos(pos).replace(/^\s+/, '');
  if (kLabelStart.test(after)) return 0;
  // A break on a blank line (the editor moves it to the line's start).
  if (!context.state.doc.lineAt(pos).text.trim()) return 0;
  // The nearest line above with a statement sets the column.
  let line = context.lineAt(pos, -1);
  const first = context.lineAt(pos, 1);
  if (line.from === first.from) {
    if (line.from === 0) return null;
    line = context.lineAt(line.from - 1, -1);
  }
  for (let rounds = 0; rounds < 200; rounds++) {
    const text = line.from === first.from ? line.text.slice(0, pos - line.from) : line.text;
    const column = statementColumn(text, context.state.tabSize);
    if (column !== null) return column;
    if (line.from === 0) return null;
    line = context.lineAt(line.from - 1, -1);
  }
  return null;
}

export function labelIndent() {
  return [
    indentService.of(indentation),
    EditorState.languageData.of(() => [{ indentOnInput: kLabelTyped }]),
  ];
}
