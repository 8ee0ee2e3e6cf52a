'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const path = require('node:path');
const { PATHOLOGICAL } = require('./pathological-inputs.js');

// A hang guard, not a speed test: these inputs take milliseconds, and a
// backtracking rule would take minutes. The figures live in bench/render.js.
const HANG_LIMIT_MS = 10000;
const SIZE = 200000;

function renderInWorker(name, size) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(path.join(__dirname, 'hang-guard-worker.js'), { workerData: { name, size } });
    const timer = setTimeout(() => {
      worker.terminate();
      reject(new Error(`rendering "${name}" did not finish within ${HANG_LIMIT_MS} ms`));
    }, HANG_LIMIT_MS);
    worker.once('message', (result) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(result);
    });
    worker.once('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
  });
}

test('pathological inputs of 200,000 characters render without hanging', async (t) => {
  for (const c of PATHOLOGICAL) {
    await t.test(c.name, async () => {
      const result = await renderInWorker(c.name, SIZE);
      // Only the nesting inputs may refuse, and then with one clear error.
      if (!result.ok) assert.ok(c.nesting, `unexpected error: ${result.error}`);
      else assert.ok(result.inputLength >= SIZE / 2, 'the input has the intended size');
      assert.ok(result.ms < HANG_LIMIT_MS);
    });
  }
});
