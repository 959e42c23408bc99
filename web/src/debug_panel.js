// Debugging the main source beside the screen: Continue, Pause, Step and
// Step back drive tirrel-dap in its worker, the breakpoints come from the
// editor's gutter, a stop marks its line in the editor and shows the
// registers, those the last motion changed highlighted. A session starts
// with the first button pressed and ends when the program's files change.
import { DapClient } from './dap_client.js';
import { text } from './texts.js';

const $ = (id) => document.getElementById(id);
const kFolder = '/files/';
const kThread = { threadId: 1 };

export class DebugPanel {
  constructor(page) {
    this.page = page;
    this.client = null;
    this.starting = null; // the promise of the session being started
    this.motions = 0;     // motions asked for: a stop shown late belongs to an older one
    $('debug-continue').onclick = () => this.motion('continue');
    $('debug-step').onclick = () => this.motion('next');
    $('debug-step-back').onclick = () => this.motion('stepBack');
    $('debug-pause').onclick = () => this.client && this.client.request('pause', kThread);
    this.showState('idle', text.debugIdle);
  }

  /// The session, started (stopped at the entry) when there is none.
  session() {
    if (!this.starting) this.starting = this.start();
    return this.starting;
  }

  async start() {
    const main = this.page.workspace.mainSource();
    if (!main) {
      this.page.notice(text.noMain, true);
      return null;
    }
    const client = new DapClient('./dap_worker.js', (event) => this.onEvent(client, event));
    const files = {};
    for (const [name, bytes] of Object.entries(this.page.workspace.allFiles())) files[kFolder + name] = bytes;
    client.writeFiles(files);
    await client.request('initialize', { adapterID: 'tirrel', linesStartAt1: true, supportsVariableType: true });
    const launch = await client.request('launch', { program: kFolder + main, cwd: kFolder, stopOnEntry: true });
    if (!launch.success) {
      client.close();
      this.starting = null;
      this.showState('idle', text.debugCannotStart(main, launch.message || ''));
      return null;
    }
    this.client = client;
    this.main = main;
    for (const name of this.page.editor.breakpoints().keys()) await this.sendBreakpoints(name);
    await client.request('configurationDone');
    return client;
  }

  /// Ends the session; the next button starts a fresh one.
  end(why = text.debugIdle) {
    if (this.client) this.client.close();
    this.client = null;
    this.starting = null;
    this.page.editor.markStopLine(null);
    $('registers').replaceChildren();
    this.showState('idle', why);
  }

  async motion(command) {
    const client = await this.session();
    if (!client || this.state === 'running') return;
    this.motions++;
    if (command === 'continue') {
      this.page.editor.markStopLine(null);
      this.showState('running', text.debugRunning);
    }
    const answer = await client.request(command, kThread);
    if (!answer.success && client === this.client) this.page.notice(answer.message, true);
  }

  /// The files changed: the program being debugged is no longer theirs.
  filesChanged() {
    if (this.starting) this.end();
  }

  /// The gutter of file `name` changed: tell a session at once.
  breakpointsChanged(name) {
    if (this.client) this.sendBreakpoints(name);
  }

  sendBreakpoints(name) {
    const breakpoints = this.page.editor.breakpointsOf(name).map((line) => ({ line }));
    return this.client.request('setBreakpoints', { source: { path: kFolder + name }, breakpoints });
  }

  onEvent(client, event) {
    if (client !== this.client && this.client) return;
    if (event.event === 'stopped') this.showStop(client, event.body);
    else if (event.event === 'terminated' || event.event === 'exited') this.end(text.debugEnded);
  }

  async showStop(client, stop) {
    const motion = this.motions;
    const trace = await client.request('stackTrace', kThread);
    const variables = await client.request('variables', { variablesReference: 1 });
    if (client !== this.client || motion !== this.motions || !trace.success || !variables.success) return;
    const frame = trace.body.stackFrames[0] || {};
    const file = frame.source && frame.source.path && frame.source.path.startsWith(kFolder)
      ? frame.source.path.slice(kFolder.length) : null;
    if (file && frame.line) {
      if (file !== this.page.editor.name) {
        this.page.editor.markStopLine(null);
        this.page.openFile(file);
      }
      this.page.editor.markStopLine(frame.line);
    }
    this.showRegisters(variables.body.variables);
    const where = file && frame.line ? text.debugWhere(file, frame.line) : frame.name || '';
    this.showState('stopped', text.debugStopped(where, stop.text || stop.description || stop.reason));
  }

  showRegisters(variables) {
    const panel = $('registers');
    panel.replaceChildren(...variables.map((variable) => {
      const row = document.createElement('div');
      row.className = 'register';
      row.dataset.name = variable.name;
      const changed = (variable.presentationHint?.attributes || []).includes('changed');
      row.classList.toggle('changed', changed);
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = variable.name;
      const value = document.createElement('span');
      value.className = 'value';
      value.textContent = variable.value;
      row.append(name, value);
      return row;
    }));
  }

  showState(state, message) {
    this.state = state;
    document.body.dataset.debug = state;
    $('debug-status').textContent = message;
    $('debug-pause').disabled = state !== 'running';
    for (const id of ['debug-step', 'debug-step-back', 'debug-continue']) $(id).disabled = state === 'running';
  }
}
