'use strict';
// Real keys, one at a time, for the real-window benchmarks: each key lands on a quiet page (the
// page records each key in `window.__keys` once it has been painted; the next key waits twice as
// long as the last took, within bounds, so that what the key set off has finished too).
const { execFileSync } = require('node:child_process');
const { sleep, until } = require('../tests/e2e/program');

async function pressKeysOneByOne(program, win, count, { minMs, maxMs }) {
  for (let i = 0; i < count; i++) {
    execFileSync('xdotool', ['key', '--window', win, 'x']);
    await until('the key to be painted', async () => (await program.eval('return window.__keys.length')) > i, 120000);
    const last = await program.eval('const k = window.__keys[window.__keys.length - 1]; return k.painted - k.down;');
    await sleep(Math.max(minMs, Math.min(maxMs, last * 2)));
  }
  return program.eval('return window.__keys');
}

module.exports = { pressKeysOneByOne };
