// Grading the main source with a tests file, as dlx-grade grades a class:
// the file chosen in the form, the main source and the files it may
// include in a folder of their own, and what comes back in words: the
// feedback a student reads and the score.
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();
const kFolder = 'program';

// The main source and every file that is no other source: the includes a
// program may read. Other sources would leave the grader two mains.
function submissionFiles(workspace, main) {
  const files = {};
  for (const [name, bytes] of Object.entries(workspace.allFiles()))
    if (name === main || !/\.s$/i.test(name)) files[`${kFolder}/${name}`] = bytes;
  return files;
}

// The score of the JSON line, or null.
function scoreOf(run) {
  try {
    const line = JSON.parse(decoder.decode(run.stdout));
    return { score: line.score, max: line.max_score };
  } catch {
    return null;
  }
}

export async function gradeWithTests(page) {
  const status = $('grade-tests-status');
  const chosen = $('grade-tests').files[0];
  const main = page.workspace.mainSource();
  if (!chosen || !main) {
    status.textContent = chosen ? text.noMain : text.noTestsFile;
    return;
  }
  status.textContent = text.grading;
  const testsName = chosen.name.replace(/[^\w.+-]/g, '_');
  const files = submissionFiles(page.workspace, main);
  files[testsName] = new Uint8Array(await chosen.arrayBuffer());
  const run = await page.programs.run('dlx-grade', ['--report', 'json', '--feedback', '.', testsName, kFolder], files);
  const feedback = run.ok && run.files[`${kFolder}.txt`];
  $('grade-tests-report').textContent = run.ok
    ? (feedback ? decoder.decode(feedback) : '') + decoder.decode(run.stderr)
    : text.programStopped(run.error);
  const score = run.ok && run.status === 0 ? scoreOf(run) : null;
  status.textContent = score
    ? text.sourceStatus(main, text.gradedWithTests(score.score, score.max, testsName))
    : text.sourceStatus(main, text.testsNotGraded(testsName));
}
