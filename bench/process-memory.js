'use strict';
// Memory of a process tree: the program and the web processes it started.
const { descendants, pssKiB } = require('../tests/e2e/processes');

// Sum of PSS of the process and all its descendants, in KiB.
function treePssKiB(pid) {
  return descendants(pid).reduce((sum, p) => sum + pssKiB(p), 0);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

module.exports = { treePssKiB, median };
