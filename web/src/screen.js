// The simulator's 80x25 screen: a terminal emulator fed with what the
// program writes, and the keys typed into it sent to the session. Line
// feeds start a new line at its first column, as a terminal's output
// processing does for the program on a POSIX system.
import { Terminal } from '@xterm/xterm';

export class Screen {
  constructor(parent, onKeys) {
    this.terminal = new Terminal({
      cols: 80,
      rows: 25,
      convertEol: true,
      cursorBlink: true,
      scrollback: 0,
      fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
      fontSize: 14,
    });
    this.terminal.open(parent);
    this.terminal.onData((data) => onKeys(data));
  }

  write(bytes) {
    this.terminal.write(bytes);
  }

  clear() {
    this.terminal.reset();
  }

  focus() {
    this.terminal.focus();
  }

  /// The text of the screen, one string per row (for reading it back).
  rows() {
    const buffer = this.terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < this.terminal.rows; i++) {
      const line = buffer.getLine(buffer.baseY + i);
      rows.push(line ? line.translateToString(true) : '');
    }
    return rows;
  }
}
