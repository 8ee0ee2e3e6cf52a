'use strict';
// What holds the web process's memory after a long document opened, in the real window: per
// holder, a fresh program opens the document, waits until it settled, lets go of that holder in
// the page and has the engine collect; the anonymous memory it frees against a run that lets go
// of nothing is what the holder held. Also the anonymous memory 1 s and 10 s after opening.
// Collections are forced by script garbage made in the page, with every collection a full one
// (JSC_useGenerationalGC=0), so each run ends where a collection leaves it; without that, what a
// page lets go of stays until the engine collects on its own, which may take long.
// Run: bench/window-memory [size in KB, default 10240] [holder names…]   (env RUNS, default 1)
// Uses the test variant (for its control socket): build build/test first.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Program, sleep } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { webProcesses, anonKiB } = require('./processes');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 1);
const KB = Number(process.argv[2]) || 10240;

// Page snippets that let go of one holder each.
const HOLDERS = {
  nothing: '',
  'editor lines': 'editorView.textCache = null; editorView.cm.swapDoc(new CodeMirror.Doc(""));',
  'preview placeholders': 'for (const el of [...previewEl.children]) if (isPreviewStub(el) && !previewWindow.runs.has(el)) el.remove();',
  'preview DOM': 'previewEl.textContent = "";',
  'outline rows': 'outlineUi.body.textContent = ""; outlineItems = []; outlineUi.places = []; forgetWindowHeadings();',
  'preview HTML and DOM': 'previewShown.blocks = null; forgetWindowHeadings(); previewEl.textContent = ""; outlineUi.places = [];',
  'preview source': 'previewSource.now = null; previewShown.blocks = null; forgetWindowHeadings(); outlineUi.places = [];',
  'all of the above': 'previewSource.now = null; previewShown.blocks = null; forgetWindowHeadings(); previewEl.textContent = ""; ' +
    'outlineUi.body.textContent = ""; outlineItems = []; outlineUi.places = []; ' +
    'editorView.textCache = null; editorView.cm.swapDoc(new CodeMirror.Doc("")); ' +
    'state.lastSaved = ""; for (const t of state.tabs) { t.text = ""; t.lastSaved = ""; }',
};

// Script garbage enough for several collections; also a match of its own, as the engine keeps the
// text of the last match (a block of the render would keep all of it).
const COLLECT = `/x/.exec('x');
  for (let r = 0; r < 40; r++) {
    let a = new Array(100000);
    for (let i = 0; i < a.length; i++) a[i] = { i, s: 'x' + i };
    a = null;
    await new Promise((f) => setTimeout(f, 40));
  }`;

const anonMiB = (pid) => webProcesses(pid).reduce((kib, p) => kib + anonKiB(p), 0) / 1024;

async function measure(file, release) {
  const program = await Program.start({ env: { JSC_useGenerationalGC: '0' } });
  try {
    await sleep(1500);
    const before = anonMiB(program.child.pid);
    await program.eval(`await doOpenPath(${JSON.stringify(file)}); await previewSettled();`);
    await sleep(1000);
    const early = anonMiB(program.child.pid) - before;
    await sleep(9000);
    const settled = anonMiB(program.child.pid) - before;
    await program.eval(`${release}\n${COLLECT}`);
    await sleep(3000);
    return { early, settled, left: anonMiB(program.child.pid) - before };
  } finally {
    await program.stop();
  }
}

(async () => {
  const names = process.argv.slice(3).length ? ['nothing', ...process.argv.slice(3)] : Object.keys(HOLDERS);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  const file = path.join(dir, `bench-${KB}k.md`);
  fs.writeFileSync(file, makeLongDocument(KB * 1024));
  const fileMiB = fs.statSync(file).size / 1048576;
  const figures = {};
  for (let run = 0; run < RUNS; run++) {
    for (const name of names) (figures[name] ||= []).push(await measure(file, HOLDERS[name]));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  const pick = (name, key) => median(figures[name].map((f) => f[key]));
  const mib = (x) => `${x.toFixed(0)} MiB`;
  console.log(`${KB} KB (${fileMiB.toFixed(2)} MiB), runs: ${RUNS}; anonymous memory of the web process over the empty window:`);
  console.log(`  1 s after opening +${mib(pick('nothing', 'early'))}, 10 s after +${mib(pick('nothing', 'settled'))} ` +
    `(${(pick('nothing', 'settled') / fileMiB).toFixed(1)}× the file), after a forced collection +${mib(pick('nothing', 'left'))}`);
  for (const name of names.filter((n) => n !== 'nothing')) {
    console.log(`  ${name.padEnd(22)} ${mib(pick('nothing', 'left') - pick(name, 'left'))}`);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
