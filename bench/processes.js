'use strict';
// What /proc tells the real-window benchmarks about the program: when a process started,
// its descendants (the web processes among them), and their memory.
const fs = require('node:fs');
const { descendants, webProcesses, pssKiB } = require('../tests/e2e/processes');

const TICKS = 100; // USER_HZ on Linux

function bootTimeMs() {
  const line = fs.readFileSync('/proc/stat', 'utf8').split('\n').find((l) => l.startsWith('btime '));
  return Number(line.split(' ')[1]) * 1000;
}

// Wall-clock start of a process, in ms since the epoch (to the clock tick).
function processStartMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return bootTimeMs() + (Number(fields[19]) * 1000) / TICKS;
}

// Sum of PSS of the process and all its descendants, in KiB.
function treePssKiB(pid) {
  return descendants(pid).reduce((sum, p) => sum + pssKiB(p), 0);
}

module.exports = { processStartMs, descendants, webProcesses, pssKiB, treePssKiB };
