// Starts the test variant of the program in a private home, with its control socket,
// and waits until a window's page has loaded.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Control } = require('./control');

const PROGRAM = process.env.NORVANE_PROGRAM ||
  path.resolve(__dirname, '../../build/test/norvane-markdown-test');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh home with the XDG folders the program and WebKit use.
function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-e2e-'));
  for (const d of ['config', 'data', 'cache', 'run']) fs.mkdirSync(path.join(home, d), { mode: 0o700 });
  return home;
}

function environment(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    NO_AT_BRIDGE: '1',
    GSETTINGS_BACKEND: 'memory',
    NORVANE_TEST_CONTROL: path.join(home, 'control.sock'),
  };
}

async function until(what, probe, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      last = e;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

class Program {
  constructor(home, child, control) {
    this.home = home;
    this.child = child;
    this.control = control;
    this.output = '';
    this.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  }

  // Starts the program; `args` follow the program path; `home` may be reused across runs;
  // `env` adds to the program's environment. `untilPage` false returns as soon as the control
  // socket answers, before any page has loaded.
  static async start({ args = [], home = makeHome(), cwd, env: extra = {}, untilPage = true } = {}) {
    const env = { ...environment(home), ...extra };
    const child = spawn(PROGRAM, args, { env, cwd: cwd || home, stdio: ['ignore', 'pipe', 'pipe'] });
    const program = new Program(home, child, null);
    child.stdout.on('data', (d) => { program.output += d; });
    child.stderr.on('data', (d) => { program.output += d; });
    program.control = await until('the control socket', () =>
      fs.existsSync(env.NORVANE_TEST_CONTROL) && Control.connect(env.NORVANE_TEST_CONTROL));
    if (untilPage) await program.waitForPage('main');
    return program;
  }

  // Waits until the window's page is the program's own and its scripts have run.
  waitForPage(window) {
    return until(`the page of ${window}`, async () => {
      const reply = await this.control.evalRaw(
        "return location.protocol === 'norvane:' && document.readyState === 'complete' && typeof hostApi === 'object'",
        window);
      return reply.ok && reply.value === true;
    });
  }

  eval(js, window) { return this.control.eval(js, window); }

  // Starts a later launch with the same home; resolves with its exit status.
  launchAgain(args, cwd) {
    const env = environment(this.home);
    return new Promise((resolve) => {
      const child = spawn(PROGRAM, args, { env, cwd: cwd || this.home, stdio: 'ignore' });
      const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
      child.once('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal }); });
    });
  }

  // Ends the program; `gracePeriod` lets pending storage writes land first.
  async stop(gracePeriod = 0) {
    if (gracePeriod) await sleep(gracePeriod);
    if (this.control) this.control.close();
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}

// Visible X windows whose title is exactly `title`.
function windowsTitled(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`],
      { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Starts the program on one file of a fresh home, holding `bytes`; waits for the window
// titled with it and gives the editor the keyboard, the caret at the end of the text.
async function startEditing(t, name, bytes) {
  const home = makeHome();
  const file = path.join(home, name);
  fs.writeFileSync(file, bytes);
  const program = await Program.start({ home, args: [file] });
  t.after(() => program.stop());
  const title = `${name} — Norvane Markdown`;
  const [id] = await until('the window titled with the file', () => windowsTitled(title).length === 1 && windowsTitled(title));
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  // A long text's first-screen copy stands in for the editor (out of the layout, no box) until
  // its first frame is painted: a busy machine can still be before it here.
  await until('the editor in place', () => program.eval('return !firstScreenHeld()'));
  const box = await program.eval(`const r = document.getElementById('editor').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  execFileSync('xdotool', ['mousemove', '--window', id, box.x, box.y, 'click', '1'].map(String));
  execFileSync('xdotool', ['key', '--window', id, 'ctrl+End']);
  return { program, file, id };
}

module.exports = { Program, PROGRAM, makeHome, environment, until, sleep, windowsTitled, startEditing };
