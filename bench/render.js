// Renderer benchmark: MD.render against markdown-it and marked on a realistic
// long document and on every pathological input, with the scaling of each.
// Setup (development only, nothing is saved to package.json):
//   npm install --no-save --prefix bench markdown-it marked
// Run: node bench/render.js [--quick]   (it restarts itself with --expose-gc)
'use strict';
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { loadRenderers, bestTime, INSTALL_HINT } = require('./render-renderers.js');
const { makeLongDocument } = require('./render-long-document.js');
const { PATHOLOGICAL } = require('../tests/renderer/pathological-inputs.js');

// Collecting garbage before each timing keeps one input's garbage out of the
// next input's figure.
if (typeof global.gc !== 'function') {
  const args = ['--expose-gc', __filename, ...process.argv.slice(2)];
  const child = spawnSync(process.execPath, args, { stdio: 'inherit' });
  process.exit(child.status === null ? 1 : child.status);
}

const RENDERERS = loadRenderers();
if (!RENDERERS) {
  console.error(INSTALL_HINT);
  process.exit(1);
}
const quick = process.argv.includes('--quick');
// Every size lies past 128 KB, where the engine starts to allocate strings in
// a separate space at a fixed extra cost; mixing sizes on both sides of that
// step would show the step instead of the scaling.
const sizes = [160000, 320000, 640000];
// A renderer that needs longer than this for one input, or more memory, is stopped.
const CASE_LIMIT_MS = 30000;
const MEMORY_LIMIT_MB = 2048;

function fmt(ms) {
  return ms < 10 ? ms.toFixed(2) : ms < 100 ? ms.toFixed(1) : ms.toFixed(0);
}

function realisticDocument() {
  const doc = makeLongDocument(400 * 1024);
  const mb = Buffer.byteLength(doc) / 1e6;
  console.log(`Realistic document: ${(Buffer.byteLength(doc) / 1024).toFixed(0)} KB, ${doc.split('\n').length} lines`);
  const times = {};
  for (const [name, fn] of RENDERERS) {
    for (let k = 0; k < 5; k++) fn(doc);
    times[name] = bestTime(fn, doc, quick ? 600 : 3000);
  }
  for (const [name] of RENDERERS) {
    const ms = times[name];
    const note = name === 'MD.render' ? '' : `  (MD.render is ${(ms / times['MD.render']).toFixed(2)}x as fast)`;
    const rate = (mb / (ms / 1000)).toFixed(1);
    console.log(`  ${name.padEnd(12)} ${fmt(ms).padStart(7)} ms  ${rate.padStart(6)} MB/s${note}`);
  }
}

function timeInWorker(rendererName, caseName) {
  return new Promise((resolve) => {
    const times = [];
    const worker = new Worker(path.join(__dirname, 'render-worker.js'), {
      workerData: { rendererName, caseName, sizes, budgetMs: quick ? 150 : 800 },
      resourceLimits: { maxOldGenerationSizeMb: MEMORY_LIMIT_MB },
    });
    const finish = (error) => {
      clearTimeout(timer);
      worker.terminate();
      resolve({ times, error });
    };
    let timer = setTimeout(() => finish(`over ${CASE_LIMIT_MS / 1000} s`), CASE_LIMIT_MS);
    worker.on('message', (m) => {
      if (m.error) return finish(m.error);
      times.push(m.ms);
      clearTimeout(timer);
      if (times.length === sizes.length) return finish(null);
      timer = setTimeout(() => finish(`over ${CASE_LIMIT_MS / 1000} s`), CASE_LIMIT_MS);
    });
    worker.on('error', (err) => finish(/memory/i.test(err.message) ? 'out of memory' : err.message));
  });
}

// Per renderer: best time and throughput at the largest size, the growth per
// doubling (t(2N)/t(N), then t(4N)/t(2N): about 2 for linear time) and, for the
// others, how many times as long as MD.render they take.
const COLUMN = 40;

async function pathologicalInputs() {
  const largest = sizes[sizes.length - 1];
  console.log(`\nPathological inputs at ${sizes.join(' / ')} characters: ms and MB/s at ${largest},` +
    ' growth per doubling, time relative to MD.render');
  console.log(`  ${'input'.padEnd(44)} ${RENDERERS.map(([n]) => n.padEnd(COLUMN)).join(' ')}`);
  for (const c of PATHOLOGICAL) {
    const cols = [];
    let own = null;
    for (const [name] of RENDERERS) {
      const { times, error } = await timeInWorker(name, c.name);
      if (error) {
        cols.push(`fails: ${error}`.slice(0, COLUMN).padEnd(COLUMN));
        continue;
      }
      const last = times[times.length - 1];
      if (own === null) own = last;
      const growth = times.slice(1).map((t, k) => (t / times[k]).toFixed(1)).join('/');
      const rate = (Buffer.byteLength(c.make(largest)) / 1e3 / last).toFixed(1);
      const ratio = name === 'MD.render' ? '' : ` ${(last / own).toFixed(1)}x`;
      cols.push(`${fmt(last).padStart(6)} ms ${rate.padStart(6)} MB/s x${growth}${ratio}`.padEnd(COLUMN));
    }
    console.log(`  ${c.name.padEnd(44)} ${cols.join(' ')}`);
  }
}

realisticDocument();
pathologicalInputs();
