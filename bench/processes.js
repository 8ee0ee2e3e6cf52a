'use strict';
// What /proc tells the real-window benchmarks about the program: when a process started,
// its descendants (the web processes among them), and their memory.
const fs = require('node:fs');
const { descendants, webProcesses, pssKiB, anonKiB } = require('../tests/e2e/processes');

const TICKS = 100; // USER_HZ on Linux

// The wall-clock time of boot, to about 10 ms. (/proc/stat's btime is rounded to whole seconds,
// which put every start up to a second early.)
function bootTimeMs() {
  const uptime = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - uptime * 1000;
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

module.exports = { processStartMs, descendants, webProcesses, pssKiB, anonKiB, treePssKiB };
