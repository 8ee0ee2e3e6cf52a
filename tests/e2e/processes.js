// The program's processes as /proc shows them: its descendants (the web processes
// among them) and what memory each holds.
'use strict';
const fs = require('node:fs');

// `pid` and every process below it.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) || []));
  return all;
}

// The processes below `pid` that serve web pages.
function webProcesses(pid) {
  return descendants(pid).filter((p) => {
    try {
      return fs.readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

// A line of the process's memory summary (smaps_rollup) in KiB; 0 for a process that is gone.
function rollupKiB(pid, field) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

// Proportional set size in KiB.
const pssKiB = (pid) => rollupKiB(pid, 'Pss');

// Its anonymous part: not shared with other processes that map the same files, so it does not
// move as they come and go.
const anonKiB = (pid) => rollupKiB(pid, 'Pss_Anon');

module.exports = { descendants, webProcesses, pssKiB, anonKiB };
