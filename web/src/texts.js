// Every text the page itself shows, in one table (the programs' own texts
// come from the programs; the statuses from the assembler's table, through
// page_tables.js, made when the page is built).
import { status, errorStatus } from './page_tables.js';

export const text = {
  loading: 'Loading the programs…',
  ready: 'Ready.',
  noMain: 'No main source: make one with New or choose one in the file list.',
  storeFailed: (name, why) => `"${name}" could not be stored in the browser (${why}); it is kept only until this tab is closed.`,
  storedAgain: 'Every file is stored in the browser again.',
  storageUnavailable: (why) => `The browser's storage cannot be used (${why}): files last only until this tab is closed.`,
  askNewName: 'Name of the new file (for example prog.s or table.inc):',
  askRename: (name) => `New name for "${name}":`,
  askDelete: (name) => `Delete "${name}"?`,
  nameTaken: (name) => `A file named "${name}" exists already.`,
  badName: 'A file name is one or more characters without "/".',
  assembling: 'Assembling…',
  exitComplete: `Exit status ${status.complete}: a complete run; the code file is written.`,
  exitUsage: `Exit status ${status.usage}: the usage text (the command line was not accepted).`,
  exitScanner: `Exit status ${status.scanner}: the source could not be read at all.`,
  exitFile: `Exit status ${status.file}: a file could not be opened or written.`,
  exitError: (number, message) => `Exit status ${errorStatus(number)}: error ${number}${message ? ': ' + message : ''}.`,
  exitOther: (status) => `Exit status ${status}.`,
  programStopped: (why) => `The program stopped abnormally: ${why}`,
  nothingYet: '(nothing yet: assemble first)',
  noCodeFile: 'There is no code file: the last assembly did not complete.',
  sessionStarting: 'Starting the simulator…',
  sessionEnded: (status) => `\r\n[The session has ended with status ${status}. Press Run to start a new one.]\r\n`,
  sessionStopped: '\r\n[The session was stopped. A fresh one starts.]\r\n',
  sessionFailed: (why) => `\r\n[The simulator stopped abnormally: ${why}]\r\n`,
  grading: 'Running…',
  gradeStatus: (status) => `Exit status ${status}.`,
  noJson: '(no JSON report)',
  uploadTooLarge: (name, size) => `"${name}" is ${size} bytes; files of more than 16 MB are not taken.`,
};
