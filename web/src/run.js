// Running the main source on the simulator's screen: assemble, then a
// session of tirrel on the code file with all the files beside it.
import { assemble } from './assemble.js';
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);

// The simulator always looks for eprom.cod first; say whether its
// "Cannot open file" line is to be expected.
function explainEprom(files) {
  $('eprom-note').textContent = files['eprom.cod'] ? text.withEprom : text.noEprom;
}

async function startSession(page, args, files) {
  if (page.session) page.session.stop();
  page.session = null;
  page.sessionArgs = { args, files };
  page.screen.clear();
  explainEprom(files);
  page.showTab('screen');
  let session;
  try {
    session = await page.programs.session({
      output: (bytes) => page.screen.write(bytes),
      ended: (status) => {
        page.screen.write(text.sessionEnded(status));
        document.body.dataset.session = 'ended';
      },
      failed: (why) => {
        page.screen.write(text.sessionFailed(why));
        document.body.dataset.session = 'ended';
      },
    });
  } catch (error) {
    page.screen.write(text.sessionCannotStart(String(error && error.message || error)));
    document.body.dataset.session = 'ended';
    return false;
  }
  page.session = session;
  session.start(args, files);
  document.body.dataset.session = 'running';
  page.screen.focus();
  return true;
}

export async function run(page) {
  const assembly = await assemble(page);
  if (!assembly) return;
  if (assembly.status !== 1) {
    page.showTab('messages');
    page.notice(text.nothingToRun(assembly.main), true);
    return;
  }
  const files = Object.assign(page.workspace.allFiles(), { [assembly.codeName]: assembly.files[assembly.codeName] });
  await startSession(page, [assembly.codeName], files);
}

/// Ends the session (one that no longer answers too) and starts a fresh
/// one on the same files.
export async function stop(page) {
  if (!page.sessionArgs) return;
  const { args, files } = page.sessionArgs;
  if (await startSession(page, args, files)) page.screen.write(text.sessionStopped);
}
