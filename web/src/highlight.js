// Highlighting of morwen sources with the token classes of the grammars in
// editors/: mnemonics, directives (DS, DC, DX, MA, ME, PC =, BZ =),
// #include, labels, constant definitions, registers, numbers, macro
// parameters $1 to $8 and comments. Words are classed by where they stand
// on their line, as the nano grammar does.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import { mnemonics } from './page_tables.js';

// The instruction table's mnemonics (page_tables.js is made from it when
// the page is built).
const kMnemonics = new Set(mnemonics);
const kDirectives = new Set(['DS', 'ds', 'DC', 'dc', 'DX', 'dx', 'MA', 'ME']);
const kLabel = /^[A-Za-z][^\s*:#<=>]*:/;
const kRegister = /^[RrDd]([12]?[0-9]|3[01]|0[xX]0*1?[0-9a-fA-F]|0+[0-3]?[0-7])(?![\w])/;
const kNumber = /^[-+]?(0[xX][0-9a-fA-F]+|[0-9]+)/;
const kParameter = /^\$[1-8](?=[\s*]|$)/;

const morwen = {
  name: 'morwen',
  startState: () => ({ statement: false, macroHeader: false }),
  token(stream, state) {
    if (stream.sol()) {
      state.statement = false;
      state.macroHeader = false;
    }
    if (stream.eatSpace()) return null;
    if (stream.peek() === '*') {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.match(/^#(include|INCLUDE)/)) {
      state.statement = true;
      return 'processingInstruction';
    }
    if (!state.statement && stream.match(kLabel)) {
      return /^\s*=/.test(stream.string.slice(stream.pos)) ? 'labelName.definition' : 'labelName';
    }
    if (!state.statement && stream.match(/^(PC|pc|Pc|pC|BZ|bz|Bz|bZ)(?=\s*=)/)) {
      state.statement = true;
      return 'controlKeyword';
    }
    if (stream.match(kParameter)) return 'variableName.special';
    if (stream.match(kRegister)) return 'variableName';
    if (stream.match(kNumber)) return 'number';
    const word = stream.match(/^[^\s*]+/);
    if (!word) {
      stream.next();
      return null;
    }
    const name = word[0];
    if (state.macroHeader) {
      state.macroHeader = false;
      return 'macroName';
    }
    if (!state.statement) {
      state.statement = true;
      if (kDirectives.has(name)) {
        state.macroHeader = name === 'MA';
        return 'controlKeyword';
      }
      if (kMnemonics.has(name.toLowerCase())) return 'keyword';
    }
    return null;
  },
};

// Class names the page's style sheet colours (and the tests look for).
const classes = HighlightStyle.define([
  { tag: tags.keyword, class: 'tok-mnemonic' },
  { tag: tags.controlKeyword, class: 'tok-directive' },
  { tag: tags.processingInstruction, class: 'tok-include' },
  { tag: tags.labelName, class: 'tok-label' },
  { tag: tags.definition(tags.labelName), class: 'tok-constant' },
  { tag: tags.variableName, class: 'tok-register' },
  { tag: tags.special(tags.variableName), class: 'tok-parameter' },
  { tag: tags.macroName, class: 'tok-macro' },
  { tag: tags.number, class: 'tok-number' },
  { tag: tags.comment, class: 'tok-comment' },
]);

export function morwenLanguage() {
  return [StreamLanguage.define(morwen), syntaxHighlighting(classes)];
}
