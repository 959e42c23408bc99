// Every text the page itself shows, in one table (the programs' own texts
// come from the programs; the statuses from the assembler's table, through
// page_tables.js, made when the page is built).
import { status, errorStatus } from './page_tables.js';

// A message that ends a sentence of the page loses its own full stop.
const withoutFullStop = (message) => message.replace(/\.+$/, '');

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
  exitComplete: 'a complete run; the code file is written.',
  exitUsage: `the usage text: the command line was not accepted (exit status ${status.usage}).`,
  exitScanner: `the source could not be read at all (exit status ${status.scanner}).`,
  exitFile: `a file could not be opened or written (exit status ${status.file}).`,
  exitError: (number, message) => `error ${number}${message ? ': ' + withoutFullStop(message) : ''} (exit status ${errorStatus(number)}).`,
  exitOther: (exit) => `exit status ${exit}.`,
  programStopped: (why) => `The program stopped abnormally: ${withoutFullStop(String(why))}.`,
  nothingYet: '(nothing yet: assemble first)',
  sessionStarting: 'Starting the simulator…',
  sessionEnded: (status) => `\r\n[The session has ended with status ${status}. Press Run to start a new one.]\r\n`,
  sessionStopped: '\r\n[The session was stopped. A fresh one starts.]\r\n',
  sessionFailed: (why) => `\r\n[The simulator stopped abnormally: ${why}]\r\n`,
  grading: 'Running…',
  noTestsFile: 'Choose a tests file first.',
  gradedWithTests: (score, max, tests) => `${score} of ${max} points with ${tests}.`,
  testsNotGraded: (tests) => `not graded with ${tests}: see the message above.`,
  noJson: '(no JSON report)',
  uploadTooLarge: (name, size) => `"${name}" is ${size} bytes; files of more than 16 MB are not taken.`,
  // The main source and what is done with it.
  sourceStatus: (name, words) => `${name}: ${words}`,
  nothingToRun: (name) => `${name}: the last assembly did not complete, so there is no code file to run.`,
  noMainChosen: '(none)',
  askRestore: (names) => `Restore the examples? Your changes to ${names.join(', ')} are replaced by the examples.`,
  restored: (names) => (names.length ? `Restored: ${names.join(', ')}.` : 'Every example is as it came.'),
  // Two tabs, a crash.
  newerElsewhere: (name) => `"${name}" was changed in another tab after this tab read it; nothing is lost until you choose.`,
  deletedElsewhere: (name) => `"${name}" was deleted in another tab after this tab changed it; nothing is lost until you choose.`,
  keptBoth: (name, copy) => `This tab's version of "${name}" is kept as "${copy}"; "${name}" is the other tab's.`,
  recovered: (names) => `Edits that were not yet stored are back: ${names.join(', ')}.`,
  // Grading.
  verdictPassed: 'passed.',
  verdictExpectation: (what, want, got) => `${what}: wanted ${want}, got ${got}: failed`,
  verdictFailed: (failures) => `${failures.join('; ')}.`,
  verdictStepLimit: 'the step limit ended the run.',
  verdictBadFile: (why) => `a file could not be used${why ? ': ' + withoutFullStop(why) : ''}.`,
  verdictUsage: (why) => `the batch options were not accepted${why ? ': ' + withoutFullStop(why) : ''}.`,
  verdictNoMemory: 'the simulator could not get the memory it needs.',
  verdictNotWritten: 'the report could not be written.',
  verdictOther: (status) => `exit status ${status}.`,
  // Offline.
  programsUnavailable: (why) => `The programs could not be loaded (${why}); reload the page when the network is back.`,
  offlineUnavailable: (why) => `The page cannot be kept for offline use: ${why}`,
  // The screen.
  noEprom: 'There is no eprom.cod among the files, so the simulator\'s line "Cannot open file "eprom.cod"." is expected and does no harm.',
  withEprom: 'The files hold an eprom.cod: the simulator loads it first.',
  sessionCannotStart: (why) => `\r\n[The simulator cannot start: ${why}. Reload the page to try again.]\r\n`,
  // The debugger beside the screen.
  debugIdle: 'Not debugging: Continue or Step starts the main source, stopped at its breakpoints.',
  debugRunning: 'Running… (Pause stops it)',
  debugWhere: (name, line) => `${name}:${line}`,
  debugStopped: (where, why) => `Stopped at ${where}: ${withoutFullStop(why)}.`,
  debugEnded: 'The debugged program has ended.',
  debugCannotStart: (name, why) => `${name} cannot be debugged: ${withoutFullStop(why)}.`,
};
