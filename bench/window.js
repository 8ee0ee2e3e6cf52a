'use strict';
// Real-window benchmark: the test variant of the program under Xvfb, with documents of
// 100 KB, 230 KB, 1 MB and 10 MB of realistic Markdown. Prints, per size (medians):
//   launch      process start to the first painted frame that shows the launch file, to the
//               first that shows the text area laid out with it and to the first whose preview
//               holds the file's first screen; the page's load milestones
//   open        a file opened in a running window: the call to the text in the editor, to the
//               first preview frame painted, to the text area laid out and painted, to the whole
//               preview built; the longest time the page's main thread was blocked meanwhile
//               (every window freezes for that long)
//   memory      PSS of the web process 1 s after opening and 10 s after (its garbage collected), its
//               growth over the empty window, and the growth of its anonymous memory alone
//   typing      real keys (xdotool) typed in the middle of the text: the engine's own edit of the
//               text area (key-down to input event) and keystroke to painted frame
//   bare window process start to the first paint of a bare WebKitGTK window (compositing off,
//               a minimal page), measured right before each launch; the launch's ratio to it
// Run: bench/window [sizes in KB, e.g. 100 230 1024 10240]   (env RUNS, KEYS, LAUNCH_ONLY=1, LATE_WATCH=1, VERBOSE=1)
// Uses the test variant (for its control socket): build build/test first.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { Program, makeHome, environment, sleep, until } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { processStartMs, webProcesses, pssKiB, anonKiB } = require('./processes');

const RUNS = Number(process.env.RUNS || 3);
const KEYS = Number(process.env.KEYS || 12);
const SIZES_KB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_KB.length ? SIZES_KB : [100, 230, 1024, 10240];
// LAUNCH_ONLY=1 measures the launch (and the bare window beside it) and nothing else.
const LAUNCH_ONLY = process.env.LAUNCH_ONLY === '1';
// LATE_WATCH=1 watches the launch from after the page's scripts, as a build that cannot put the
// watch in at document start does (a fair comparison with such a build).
const LATE_WATCH = process.env.LATE_WATCH === '1';
const BARE_WINDOW = process.env.NORVANE_BARE_WINDOW || path.resolve(__dirname, '../build/test/bench_bare_window');

const { median } = require('./median');
const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(0)} ms` : 'n/a');

// The web processes' PSS, or another figure of their memory.
function webProcessMiB(pid, figureKiB = pssKiB) {
  return webProcesses(pid).reduce((kib, p) => kib + figureKiB(p), 0) / 1024;
}

// Memory once the page has settled: the garbage of opening is collected within seconds of the
// last work (JSC collects on its own schedule, not at once). Beside PSS, the anonymous part
// alone: the shared file pages' part of PSS moves with whatever else maps the same libraries.
const SETTLE_MS = 10000;

// In the page: the longest block of the main thread, and the next painted frame.
const { WATCH_STALLS, NEXT_PAINT } = require('./page-watch');
const { launchWatchScript } = require('./launch-watch');

// In the page: the editor, whichever holds the document (a build without the long-document
// editor has only the text area).
const EDITOR = "(typeof editorView === 'object' ? editorView : document.getElementById('editor'))";
// In the page: resolves once the preview has all its blocks (a chunked first render included).
const PREVIEW_DONE = "(typeof previewSettled === 'function' ? previewSettled() : Promise.resolve())";

// In the page: the launch watch's figures once the text area showed the launch file, and the
// page's own load milestones (null until the page is the program's own and has its status bar).
const LAUNCH_ON_SCREEN = (base) => `
  if (location.protocol !== 'norvane:' || !document.getElementById('editor') || !document.getElementById('st-file')) return null;
  ${launchWatchScript(base)}
  const w = window.__launchWatch;
  await w.done;
  const t = performance.timing;
  return { ...w.seen, welcome: w.welcome, late: w.late, navigation: t.navigationStart, response: t.responseEnd,
           domReady: t.domContentLoadedEventEnd, loaded: t.loadEventEnd };`;

async function measureLaunch(file, bytes) {
  const watch = path.join(path.dirname(file), 'launch-watch.js');
  fs.writeFileSync(watch, launchWatchScript(path.basename(file)));
  const env = LATE_WATCH ? {} : { NORVANE_TEST_PAGE_SCRIPT: watch };
  const program = await Program.start({ args: [file], untilPage: false, env });
  try {
    const start = processStartMs(program.child.pid);
    const r = await until('the launch file on screen',
      async () => (await program.control.evalRaw(LAUNCH_ON_SCREEN(path.basename(file)))).value, 180000);
    const since = (t) => (t > 0 ? t - start : NaN);
    return {
      text: since(r.text), painted: since(r.painted), editor: since(r.editor), preview: since(r.preview), frame: r.late ? NaN : since(r.frame),
      welcome: r.welcome, late: r.late, bytes,
      navigation: since(r.navigation), response: since(r.response), domReady: since(r.domReady),
      loaded: since(r.loaded),
    };
  } finally {
    await program.stop();
  }
}

// The bare WebKitGTK window (src/main/framework/gtk/bench/bare_window.cpp): process start to
// the first frame of a minimal page, in the same private home and environment as the program.
async function measureBareWindow() {
  const home = makeHome();
  const child = spawn(BARE_WINDOW, [], { env: environment(home), stdio: ['ignore', 'pipe', 'ignore'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    const start = processStartMs(child.pid);
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    const painted = await until('the bare window\'s first paint', () => {
      const m = /first-paint (\d+)/.exec(out);
      return m && Number(m[1]);
    }, 60000);
    return painted - start;
  } finally {
    child.kill('SIGTERM');
    await exited;
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function measureOpen(program, file) {
  await program.eval(WATCH_STALLS);
  const r = await program.eval(`
    const t0 = performance.now();
    await doOpenPath(${JSON.stringify(file)});
    const text = performance.now() - t0;
    const held = typeof firstScreenHeld === 'function' && firstScreenHeld();
    // With a first screen standing in, the editor itself is laid out and painted in the frame
    // after the one that ends the stand-in (asked for at once, so that it is that frame).
    let editor = 0;
    const editorPainted = held && firstScreenReleased().then(() => ${NEXT_PAINT}).then(() => { editor = performance.now() - t0; });
    await ${NEXT_PAINT};
    const painted = performance.now() - t0;
    if (held) await editorPainted;
    else editor = painted;
    await ${PREVIEW_DONE};
    await ${NEXT_PAINT};
    const whole = performance.now() - t0;
    const stall = window.__stall.max;
    clearInterval(window.__stallTimer);
    return { text, painted, editor, whole, stall, n: ${EDITOR}.value.length };`);
  return r;
}

function visibleWindow(title) {
  const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' });
  return out.trim().split('\n').filter(Boolean)[0];
}

async function measureTyping(program, file) {
  const win = visibleWindow(`${path.basename(file)} — Norvane Markdown`);
  execFileSync('xdotool', ['windowfocus', '--sync', win]);
  const box = await program.eval(`const r = document.getElementById('editor').getBoundingClientRect();
    return { x: Math.round(r.left + 40), y: Math.round(r.top + 60) };`);
  execFileSync('xdotool', ['mousemove', '--window', win, String(box.x), String(box.y), 'click', '1']);
  await program.eval(`const e = ${EDITOR};
    e.focus({ preventScroll: true });
    const mid = e.value.indexOf('\\n', e.value.length >> 1) + 1;
    e.setSelectionRange(mid, mid);
    window.__keys = [];
    if (!window.__keyWatch) {
      window.__keyWatch = true;
      let k = null;
      window.addEventListener('keydown', (ev) => { k = { down: ev.timeStamp, start: performance.now() }; }, true);
      // The editor's own input event: the text area's, or the long-document view's change.
      e.addEventListener('input', () => {
        if (!k) return;
        const rec = k; k = null;
        rec.input = performance.now();
        requestAnimationFrame(() => setTimeout(() => { rec.painted = performance.now(); window.__keys.push(rec); }, 0));
      });
    }
    await ${NEXT_PAINT};`);
  let settle = 150;
  for (let i = 0; i < KEYS; i++) {
    execFileSync('xdotool', ['key', '--window', win, 'x']);
    // Each key lands on a quiet page: the previous edit, its render and paint have finished.
    await until('the key to be painted', async () => (await program.eval('return window.__keys.length')) > i, 120000);
    const last = await program.eval('const k = window.__keys[window.__keys.length - 1]; return k.painted - k.down;');
    settle = Math.max(150, Math.min(3000, last * 2));
    await sleep(settle);
  }
  const keys = await program.eval('return window.__keys');
  return {
    edit: median(keys.map((k) => k.input - k.down)),
    painted: median(keys.map((k) => k.painted - k.down)),
  };
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  console.log(`runs: ${RUNS}, keys per run: ${KEYS}`);
  for (const kb of SIZES) {
    const file = path.join(dir, `bench-${kb}k.md`);
    const text = makeLongDocument(kb * 1024);
    fs.writeFileSync(file, text);
    const launches = [];
    const bare = [];
    const opens = [];
    const memory = [];
    const typing = [];
    for (let run = 0; run < RUNS; run++) {
      // The bare window and the launch one right after the other, in the same conditions.
      bare.push(await measureBareWindow());
      launches.push(await measureLaunch(file, text.length));
      if (LAUNCH_ONLY) continue;
      const program = await Program.start();
      try {
        await sleep(500);
        const before = webProcessMiB(program.child.pid);
        const anonBefore = webProcessMiB(program.child.pid, anonKiB);
        opens.push(await measureOpen(program, file));
        await sleep(1000);
        const after = webProcessMiB(program.child.pid);
        await sleep(SETTLE_MS - 1000);
        const settled = webProcessMiB(program.child.pid);
        memory.push({ after, growth: after - before, settled, settledGrowth: settled - before,
          anonGrowth: webProcessMiB(program.child.pid, anonKiB) - anonBefore });
        typing.push(await measureTyping(program, file));
      } finally {
        await program.stop();
      }
    }
    const pick = (list, key) => median(list.map((x) => x[key]));
    const mib = (x) => `${x.toFixed(0)} MiB`;
    console.log(`\n${kb} KB (${(Buffer.byteLength(text) / 1048576).toFixed(2)} MiB):`);
    console.log(`  launch   document on screen (painted) ${ms(pick(launches, 'painted'))}, bare window's first paint ` +
      `${ms(median(bare))}: ×${(pick(launches, 'painted') / median(bare)).toFixed(2)}` +
      `${launches.some((l) => l.welcome) ? ', WELCOME SHOWN FIRST' : ''}` +
      `${launches.some((l) => l.late) ? ' (watched from after the page\'s scripts: a frame or more late)' : ''}`);
    console.log(`           page requested ${ms(pick(launches, 'navigation'))}, index.html in ${ms(pick(launches, 'response'))}, ` +
      `DOM ready ${ms(pick(launches, 'domReady'))}, loaded ${ms(pick(launches, 'loaded'))}, ` +
      `text in editor ${ms(pick(launches, 'text'))}, text area laid out and painted ${ms(pick(launches, 'editor'))}, ` +
      `preview's first screen painted ${ms(pick(launches, 'preview'))}`);
    // From the page's request on, without the swings of the host's own start.
    const afterRequest = (key) => launches.map((l) => l[key] - l.navigation);
    console.log(`           after the page request: document painted ${ms(median(afterRequest('painted')))}, ` +
      `first frame painted ${ms(median(afterRequest('frame')))}, preview's first screen painted ${ms(median(afterRequest('preview')))}`);
    if (process.env.VERBOSE === '1') {
      const each = (key) => launches.map((l) => l[key].toFixed(0)).join(', ');
      console.log(`           runs: painted ${each('painted')}; text area ${each('editor')}; preview ${each('preview')}; bare ${bare.map((b) => b.toFixed(0)).join(', ')}`);
      const eachAfter = (key) => afterRequest(key).map((x) => (Number.isFinite(x) ? x.toFixed(0) : 'n/a')).join(', ');
      console.log(`           each after the request: document painted ${eachAfter('painted')}; first frame ${eachAfter('frame')}; ` +
        `preview ${eachAfter('preview')}`);
    }
    if (LAUNCH_ONLY) continue;
    console.log(`  open     text in editor ${ms(pick(opens, 'text'))}, first preview painted ${ms(pick(opens, 'painted'))}, ` +
      `text area laid out and painted ${ms(pick(opens, 'editor'))}, whole preview ${ms(pick(opens, 'whole'))}, ` +
      `longest block ${ms(pick(opens, 'stall'))}`);
    if (process.env.VERBOSE === '1') {
      const each = (key) => opens.map((o) => o[key].toFixed(0)).join(', ');
      console.log(`           runs: text ${each('text')}; painted ${each('painted')}; text area ${each('editor')}; longest block ${each('stall')}`);
    }
    const fileMiB = Buffer.byteLength(text) / 1048576;
    console.log(`  memory   web process ${mib(pick(memory, 'after'))} 1 s after opening (+${mib(pick(memory, 'growth'))}, ` +
      `${(pick(memory, 'growth') / fileMiB).toFixed(1)}× the file); ${SETTLE_MS / 1000} s after ${mib(pick(memory, 'settled'))} ` +
      `(+${mib(pick(memory, 'settledGrowth'))}, ${(pick(memory, 'settledGrowth') / fileMiB).toFixed(1)}× the file; ` +
      `anonymous +${mib(pick(memory, 'anonGrowth'))}, ${(pick(memory, 'anonGrowth') / fileMiB).toFixed(1)}×)`);
    console.log(`  typing   edit (key-down to input) ${ms(pick(typing, 'edit'))}, keystroke to painted ${ms(pick(typing, 'painted'))}`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
