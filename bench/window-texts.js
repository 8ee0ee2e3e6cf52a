'use strict';
// Real-window benchmark of documents carried inside other messages: the test variant under
// Xvfb, one document of N MB (CJK, CR LF on disk) moved the ways a change of open mode and a
// new window move it, each timed from the page:
//   gather   `gather_documents`: the host asks this window, the page reports its documents
//            (`report_documents`, the text and its last saved text) and the host answers
//            with them, from the call to the settled promise;
//   move     `migrate_apply` into tabs: the documents to the host and back in the
//            "mig:adopt-tabs" event, from the call to the page's handler holding them (the
//            handler is replaced so that the editor is not filled);
//   window   `open_new_window` with the file: from the call until the new window's page holds
//            the text (the window's start and the editor taking the text included).
// Run: bench/window-texts [sizes in MB, e.g. 16]   (env RUNS, default 5)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Program } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 5);
const SIZES_MB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_MB.length ? SIZES_MB : [16];

// In the page: `runs` gatherings and `runs` moves of the file's text as one clean document.
const CALLS = (file, runs) => `
  const read = await hostApi.invoke('read_text_file', { path: ${JSON.stringify(file)} });
  const doc = { path: read.path, name: read.name, text: read.text, lastSaved: read.text, eol: read.eol, dirty: false };
  api.onExport(() => [doc]);
  const gathers = [], moves = [];
  for (let i = 0; i <= ${runs}; i++) {
    const t0 = performance.now();
    const answers = await hostApi.invoke('gather_documents', {});
    if (i > 0) gathers.push(performance.now() - t0);  // the first call warms up
    if (answers[0].docs[0].text !== doc.text || answers[0].docs[0].lastSaved !== doc.text) throw new Error('gathered text differs');
  }
  for (let i = 0; i <= ${runs}; i++) {
    const adopted = new Promise((resolve) => { adoptTabs = (docs) => resolve([performance.now(), docs]); });
    const t0 = performance.now();
    await hostApi.invoke('migrate_apply', { mode: 'tabs', docs: [doc], keepLabel: hostApi.window.label });
    const [t1, docs] = await adopted;
    if (i > 0) moves.push(t1 - t0);
    if (docs[0].text !== doc.text || docs[0].lastSaved !== doc.text) throw new Error('moved text differs');
  }
  return { gathers, moves, length: doc.text.length };`;

async function timeNewWindow(program, file, length) {
  const t0 = Date.now();
  const label = await program.eval(`return await api.openNewWindow(${JSON.stringify(file)})`);
  for (;;) {
    const r = await program.control.evalRaw(
      `return typeof state === 'object' && state.path === ${JSON.stringify(file)} && editorView.value.length === ${length}`, label);
    if (r.ok && r.value === true) break;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const ms = Date.now() - t0;
  await program.control.requestClose(label);
  while ((await program.control.windows()).includes(label)) await new Promise((resolve) => setTimeout(resolve, 20));
  return ms;
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  try {
    console.log(`Medians of ${RUNS} runs; a document of N MB with CJK, CR LF on disk.`);
    for (const mb of SIZES) {
      const file = path.join(dir, `doc-${mb}.md`);
      fs.writeFileSync(file, makeLongDocument(mb * 1000 * 1000).replace(/\n/g, '\r\n'));
      const program = await Program.start();
      try {
        const r = await program.eval(CALLS(file, RUNS));
        const windows = [];
        for (let i = 0; i < RUNS; i++) windows.push(await timeNewWindow(program, file, r.length));
        console.log(`  ${String(mb).padStart(2)} MB  gather ${median(r.gathers).toFixed(0).padStart(5)} ms   ` +
          `move ${median(r.moves).toFixed(0).padStart(5)} ms   new window ${median(windows).toFixed(0).padStart(5)} ms`);
      } finally {
        await program.stop();
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
