// Renderer benchmark: MD.render against markdown-it and marked on a realistic
// long document and on every pathological input, with the scaling of each.
// Setup (development only, nothing is saved to package.json):
//   npm install --no-save --prefix bench markdown-it marked
// Run: node bench/render.js [--quick]   (it restarts itself with --expose-gc)
'use strict';
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// Collecting garbage before each timing keeps one input's garbage out of the
// next input's figure.
if (typeof global.gc !== 'function') {
  const child = spawnSync(process.execPath, ['--expose-gc', __filename, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(child.status === null ? 1 : child.status);
}
const MD = require('../src/renderer/markdown.js');
const { makeLongDocument } = require('./render-long-document.js');
const { PATHOLOGICAL } = require('../tests/renderer/pathological-inputs.js');

function loadPeer(name) {
  try {
    return require(path.join(__dirname, 'node_modules', name));
  } catch (err) {
    return null;
  }
}

const markdownIt = loadPeer('markdown-it');
const marked = loadPeer('marked');
if (!markdownIt || !marked) {
  console.error('markdown-it and marked are missing; install them for this benchmark with:\n' +
    '  npm install --no-save --prefix bench markdown-it marked');
  process.exit(1);
}

const quick = process.argv.includes('--quick');
const mdit = markdownIt({ html: false, linkify: true });
const RENDERERS = [
  ['MD.render', (s) => MD.render(s)],
  ['markdown-it', (s) => mdit.render(s)],
  ['marked', (s) => marked.parse(s, { async: false })],
];

// Best time in ms of repeated runs: the least disturbed by collection pauses.
function bestTime(fn, input, budgetMs) {
  let best = Infinity;
  global.gc();
  const until = Date.now() + budgetMs;
  let runs = 0;
  do {
    const t = process.hrtime.bigint();
    fn(input);
    best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e6);
    global.gc();
    runs++;
  } while (Date.now() < until && runs < 200);
  return best;
}

function fmt(ms) {
  return ms < 10 ? ms.toFixed(2) : ms < 100 ? ms.toFixed(1) : ms.toFixed(0);
}

// Realistic document.
const doc = makeLongDocument(400 * 1024);
const mb = Buffer.byteLength(doc) / 1e6;
console.log(`Realistic document: ${(Buffer.byteLength(doc) / 1024).toFixed(0)} KB, ${doc.split('\n').length} lines`);
const docTimes = {};
for (const [name, fn] of RENDERERS) {
  for (let k = 0; k < 5; k++) fn(doc);
  docTimes[name] = bestTime(fn, doc, quick ? 600 : 3000);
}
for (const [name] of RENDERERS) {
  const ms = docTimes[name];
  const ratio = docTimes[name] / docTimes['MD.render'];
  console.log(`  ${name.padEnd(12)} ${fmt(ms).padStart(7)} ms  ${(mb / (ms / 1000)).toFixed(1).padStart(6)} MB/s` +
    (name === 'MD.render' ? '' : `  (MD.render is ${ratio.toFixed(2)}x as fast)`));
}

// Pathological inputs: time at N, 2N and 4N characters; the growth columns are
// t(2N)/t(N) and t(4N)/t(2N), about 2 for linear time.
const sizes = quick ? [25000, 50000, 100000] : [50000, 100000, 200000];
console.log(`\nPathological inputs at ${sizes.join(' / ')} characters: best ms and growth per doubling`);
console.log(`  ${'input'.padEnd(46)} ${RENDERERS.map(([n]) => n.padEnd(27)).join(' ')}`);
for (const c of PATHOLOGICAL) {
  const inputs = sizes.map((n) => c.make(n));
  const cols = RENDERERS.map(([, fn]) => {
    let times;
    try {
      times = inputs.map((s) => bestTime(fn, s, quick ? 150 : 400));
    } catch (err) {
      return `fails: ${String(err.message).split('\n')[0].slice(0, 19)}`.padEnd(27);
    }
    const growth = [times[1] / times[0], times[2] / times[1]].map((g) => g.toFixed(1)).join('/');
    return `${fmt(times[2]).padStart(7)} ms  x${growth}`.padEnd(27);
  });
  console.log(`  ${c.name.padEnd(46)} ${cols.join(' ')}`);
}
