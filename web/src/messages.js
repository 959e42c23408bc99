// Reading the assembler's results: the located messages of -e and -w
// (FILE:LINE: error N: TEXT, FILE: error N: TEXT, notes, warnings) and
// the exit status in words.
import { text } from './texts.js';

const kLocated = /^(.+?)(?::(\d+))?: (error|warning|note)(?: (\d+))?: (.*)$/;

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
export function describeStatus(status, messages) {
  if (status === 1) return text.exitComplete;
  if (status === 0) return text.exitUsage;
  if (status === 2) return text.exitScanner;
  const error = messages.find((m) => m.kind === 'error');
  if (error) return text.exitError(error.number, error.text.trim());
  if (status === 10) return text.exitFile;
  return text.exitOther(status);
}
