// Reading the assembler's results: the located messages of -e and -w
// (FILE:LINE: error N: TEXT, FILE: error N: TEXT, notes, warnings) and
// the exit status in words.
import { text } from './texts.js';
import { located, status } from './page_tables.js';

const escaped = (piece) => piece.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The located line, built from the pieces the assembler writes it with
// (page_tables.js): FILE, optionally :LINE, then ": ", the kind, optionally
// " NUMBER", then ": TEXT".
const kLocated = new RegExp(`^(.+?)(?:${escaped(located.lineMark)}(\\d+))?${escaped(located.placeEnd)}` +
  `(${[located.error, located.warning, located.note].map(escaped).join('|')})` +
  `(?:${escaped(located.numberMark)}(\\d+))?${escaped(located.textMark)}(.*)$`);

/// [{file, line (or null), kind, number (or null), text, raw}] of the lines.
export function parseLocated(stderr) {
  const messages = [];
  for (const raw of stderr.split('\n')) {
    const match = kLocated.exec(raw.replace(/\r$/, ''));
    if (!match) continue;
    messages.push({
      file: match[1],
      line: match[2] ? Number(match[2]) : null,
      kind: match[3],
      number: match[4] ? Number(match[4]) : null,
      text: match[5],
      raw,
    });
  }
  return messages;
}

/// The exit status of morwen in words.
export function describeStatus(exit, messages) {
  if (exit === status.complete) return text.exitComplete;
  if (exit === status.usage) return text.exitUsage;
  if (exit === status.scanner) return text.exitScanner;
  const error = messages.find((m) => m.kind === located.error);
  if (error) return text.exitError(error.number, error.text.trim());
  if (exit === status.file) return text.exitFile;
  return text.exitOther(exit);
}
