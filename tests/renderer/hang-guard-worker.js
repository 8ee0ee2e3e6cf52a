// Renders one pathological input off the main thread, so that a hang can be
// cut off by terminating the worker instead of stalling the test run.
'use strict';
const { parentPort, workerData } = require('node:worker_threads');
const MD = require('../../src/renderer/markdown.js');
const { PATHOLOGICAL } = require('./pathological-inputs.js');

const { name, size } = workerData;
const input = PATHOLOGICAL.find((c) => c.name === name).make(size);
const started = process.hrtime.bigint();
let result;
try {
  const html = MD.render(input);
  result = { ok: true, inputLength: input.length, outputLength: html.length };
} catch (err) {
  result = { ok: false, error: err instanceof Error ? err.message : String(err) };
}
result.ms = Number(process.hrtime.bigint() - started) / 1e6;
parentPort.postMessage(result);
