'use strict';
// Memory of further windows: all windows in one shared web process (as the program
// runs) against a web process of each window's own; see bench/window-processes.
const { Program, sleep } = require('../tests/e2e/program');
const { descendants, webProcesses, pssKiB } = require('../tests/e2e/processes');

const WINDOWS = Number(process.env.WINDOWS || 4);
const SETTLE_MS = 1500;

async function measure(ownProcesses) {
  if (ownProcesses) process.env.NORVANE_WEB_PROCESS_PER_WINDOW = '1';
  else delete process.env.NORVANE_WEB_PROCESS_PER_WINDOW;
  const program = await Program.start();
  const figures = [];
  try {
    for (let n = 1; n <= WINDOWS; n++) {
      if (n > 1) {
        await program.control.openWindow(`win-${n}`);
        await program.waitForPage(`win-${n}`);
      }
      await sleep(SETTLE_MS);
      const pids = descendants(program.child.pid);
      figures.push({ windows: n, pss: pids.reduce((s, p) => s + pssKiB(p), 0), web: webProcesses(program.child.pid).length });
    }
  } finally {
    await program.stop();
  }
  return figures;
}

(async () => {
  const mib = (kib) => (kib / 1024).toFixed(1);
  for (const own of [false, true]) {
    const figures = await measure(own);
    console.log(own ? 'a web process per window:' : 'one shared web process:');
    for (const f of figures) console.log(`  ${f.windows} window(s), ${f.web} web process(es): PSS ${mib(f.pss)} MiB`);
    const further = (figures.at(-1).pss - figures[0].pss) / (figures.length - 1);
    console.log(`  each further window: ${mib(further)} MiB`);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
