'use strict';
// Real-window benchmark of the host's file path as the page sees it: the test variant under
// Xvfb, a page calling `read_text_file` and `write_text_file` through `hostApi.invoke` on
// documents of 1, 10 and 16 MB (the host reads at most 16 MiB). Each call is timed in the
// page from the call to its settled promise, so it holds the page's message text, the trip
// to the host and back, the host's work and the page taking the answer apart. Printed next
// to the plain cost of the same bytes (`cat FILE > /dev/null`, `cat FILE > OTHER; sync`).
// Run: bench/host-files [sizes in MB, e.g. 1 10 16]   (env RUNS, default 7)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Program } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 7);
const SIZES_MB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_MB.length ? SIZES_MB : [1, 10, 16];

function timeShell(script) {
  const start = process.hrtime.bigint();
  execFileSync('sh', ['-c', script]);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// In the page: `runs` reads of `file` and `runs` saves of its text to `copy`, each timed
// from the call to the settled promise; the editor is never touched.
const CALLS = (file, copy, runs) => `
  const reads = [], saves = [];
  let text = '';
  for (let i = 0; i <= ${runs}; i++) {
    const t0 = performance.now();
    const r = await hostApi.invoke('read_text_file', { path: ${JSON.stringify(file)} });
    if (i > 0) reads.push(performance.now() - t0);  // the first call warms up
    if (!r || r.ok !== true) throw new Error('read failed: ' + JSON.stringify(r).slice(0, 200));
    text = r.text;
  }
  for (let i = 0; i <= ${runs}; i++) {
    const t0 = performance.now();
    const r = await hostApi.invoke('write_text_file', { path: ${JSON.stringify(copy)}, content: text, eol: '\\n' });
    if (i > 0) saves.push(performance.now() - t0);
    if (!r || r.ok !== true) throw new Error('save failed: ' + JSON.stringify(r).slice(0, 200));
  }
  return { reads, saves, length: text.length };`;

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  const program = await Program.start();
  try {
    console.log(`Medians of ${RUNS} calls each, page cache warm; save = write_text_file (flushed to disk).`);
    for (const mb of SIZES) {
      const file = path.join(dir, `doc-${mb}.md`);
      const copy = path.join(dir, `copy-${mb}.md`);
      fs.writeFileSync(file, makeLongDocument(mb * 1000 * 1000));
      const r = await program.eval(CALLS(file, copy, RUNS));
      if (fs.readFileSync(copy, 'utf8') !== fs.readFileSync(file, 'utf8')) throw new Error('the saved copy differs');
      const cat = [], catSync = [];
      for (let i = 0; i < RUNS; i++) {
        cat.push(timeShell(`cat '${file}' > /dev/null`));
        catSync.push(timeShell(`cat '${file}' > '${copy}' && sync '${copy}'`));
      }
      const read = median(r.reads), save = median(r.saves), plainRead = median(cat), plainSave = median(catSync);
      console.log(`  ${String(mb).padStart(2)} MB  read ${read.toFixed(1).padStart(7)} ms (cat ${plainRead.toFixed(1)} ms, ` +
        `×${(read / plainRead).toFixed(1)})   save ${save.toFixed(1).padStart(7)} ms (cat; sync ${plainSave.toFixed(1)} ms, ` +
        `×${(save / plainSave).toFixed(1)})`);
    }
  } finally {
    await program.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
