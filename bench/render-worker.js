// Times one renderer on one pathological input at several sizes, in a worker so
// that bench/render.js can stop a renderer that hangs or runs out of memory.
'use strict';
const { parentPort, workerData } = require('node:worker_threads');
const { loadRenderers, bestTime } = require('./render-renderers.js');
const { PATHOLOGICAL } = require('../tests/renderer/pathological-inputs.js');

const { rendererName, caseName, sizes, budgetMs } = workerData;
const fn = loadRenderers().find(([name]) => name === rendererName)[1];
const make = PATHOLOGICAL.find((c) => c.name === caseName).make;
// A flat copy, so that no renderer pays for flattening the generator's string.
const flat = (s) => Buffer.from(s, 'utf16le').toString('utf16le');
for (const size of sizes) {
  try {
    parentPort.postMessage({ ms: bestTime(fn, flat(make(size)), budgetMs) });
  } catch (err) {
    parentPort.postMessage({ error: String(err && err.message).split('\n')[0] });
    break;
  }
}
