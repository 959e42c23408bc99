// The simulator's 80x25 screen: a terminal emulator fed with what the
// program writes, and the keys typed into it sent to the session. Line
// feeds start a new line at its first column, as a terminal's output
// processing does for the program on a POSIX system.
import { Terminal } from '@xterm/xterm';

const kColumns = 80;
const kFontFamily = 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace';
const kLargestFont = 14;
const kSmallestFont = 4;

// A character's width per pixel of font size in the terminal's font.
function widthPerPixel() {
  const context = document.createElement('canvas').getContext('2d');
  context.font = `100px ${kFontFamily}`;
  return context.measureText('W').width / 100;
}

export class Screen {
  constructor(parent, onKeys) {
    this.terminal = new Terminal({
      cols: 80,
      rows: 25,
      convertEol: true,
      cursorBlink: true,
      scrollback: 0,
      fontFamily: kFontFamily,
      fontSize: kLargestFont,
    });
    this.terminal.open(parent);
    this.terminal.onData((data) => onKeys(data));
    this.fitToColumn(parent);
  }

  // The font follows the width of the column the screen stands in, so
  // that all 80 columns show on a narrow window or a phone.
  fitToColumn(parent) {
    const ratio = widthPerPixel();
    const column = parent.parentElement;
    const frame = parent.offsetWidth - parent.clientWidth + 8; // the screen's border and padding
    new ResizeObserver(() => {
      const style = getComputedStyle(column);
      const width = column.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - frame;
      if (width <= 0) return; // hidden
      let size = Math.max(kSmallestFont, Math.min(kLargestFont, Math.floor((width / kColumns / ratio) * 4) / 4));
      // The terminal rounds its cells to whole pixels: smaller until it fits.
      const drawn = () => this.terminal.element.querySelector('.xterm-screen').offsetWidth;
      for (this.terminal.options.fontSize = size; drawn() > width && size > kSmallestFont; size -= 0.25) {
        this.terminal.options.fontSize = size - 0.25;
      }
    }).observe(column);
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
