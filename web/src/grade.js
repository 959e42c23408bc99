// Grading the main source: a batch run (tirrel --run) of its assembly with
// the options of the form, the loader's lines, the text and JSON reports,
// and last the verdict in words.
import { assemble } from './assemble.js';
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();

// One value a line (commas separate too).
function lines(value) {
  return value.split(/[\n,]/).map((s) => s.trim()).filter(Boolean);
}

/// The batch options the form asks for, in the order the fields stand.
export function formOptions() {
  const args = [];
  const steps = $('grade-steps').value.trim();
  const until = $('grade-until').value.trim();
  if (steps) args.push('--steps', steps);
  if (until) args.push('--until', until);
  for (const dump of lines($('grade-dump').value)) args.push('--dump', dump);
  for (const expect of lines($('grade-expect').value)) args.push('--expect', expect);
  for (const setting of lines($('grade-set').value)) args.push('--set', setting);
  return args;
}

// The JSON report's object, or null.
function parsed(run) {
  if (!run.ok || !run.stdout.length) return null;
  try {
    return JSON.parse(decoder.decode(run.stdout));
  } catch {
    return null;
  }
}

const signed = (value) => (typeof value === 'number' ? value | 0 : value);

/// The verdict of a batch run in words: its exit status, and the report
/// and the line on standard error that tell why.
export function verdict(status, report, stderr) {
  const why = stderr.trim().split('\n').pop() || '';
  switch (status) {
    case 0: return text.verdictPassed;
    case 1: {
      const failures = ((report && report.expect) || []).filter((e) => !e.ok)
        .map((e) => text.verdictExpectation(e.what, signed(e.want), signed(e.got)));
      return failures.length ? text.verdictFailed(failures) : text.verdictOther(status);
    }
    case 2: return text.verdictStepLimit;
    case 3: return text.verdictBadFile(why);
    case 64: return text.verdictUsage(why);
    case 71: return text.verdictNoMemory;
    case 74: return text.verdictNotWritten;
    default: return text.verdictOther(status);
  }
}

export async function grade(page) {
  const assembly = await assemble(page);
  const status = $('grade-status');
  if (!assembly || assembly.status !== 1) {
    status.textContent = assembly ? text.nothingToRun(assembly.main) : text.noMain;
    status.dataset.status = '';
    return;
  }
  const args = ['--run', ...formOptions()];
  const files = Object.assign(page.workspace.allFiles(), assembly.files);
  if (assembly.files[assembly.labelsName]) args.push('--labels', assembly.labelsName);
  args.push(assembly.codeName);
  status.textContent = text.grading;
  const [textRun, jsonRun] = await Promise.all([
    page.programs.run('tirrel', args.concat(['--report', 'text']), files),
    page.programs.run('tirrel', args.concat(['--report', 'json']), files),
  ]);
  // The loader's lines come before the report, and only once.
  $('grade-loader').textContent = textRun.ok ? decoder.decode(textRun.stderr) : '';
  $('grade-text').textContent = textRun.ok ? decoder.decode(textRun.stdout) : text.programStopped(textRun.error);
  const report = parsed(jsonRun);
  $('grade-json').textContent = report ? decoder.decode(jsonRun.stdout) : text.noJson;
  status.textContent = textRun.ok
    ? text.sourceStatus(assembly.main, verdict(textRun.status, report, decoder.decode(textRun.stderr)))
    : text.sourceStatus(assembly.main, text.programStopped(textRun.error));
  status.dataset.status = textRun.ok ? String(textRun.status) : '';
}
