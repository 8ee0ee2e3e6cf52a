'use strict';
// Start-up time and memory of the editor; see bench/startup.
const { Program, sleep } = require('../tests/e2e/program');
const { processStartMs, treePssKiB } = require('./processes');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 5);
(async () => {
  const times = [];
  const memory = [];
  for (let i = 0; i < RUNS; i++) {
    const program = await Program.start();
    const loadEnd = await program.eval('return performance.timing.loadEventEnd');
    times.push(loadEnd - processStartMs(program.child.pid));
    await sleep(1000); // let the web processes settle
    memory.push(treePssKiB(program.child.pid));
    await program.stop();
  }
  console.log(`runs: ${RUNS}`);
  console.log(`start to first finished page load: median ${median(times).toFixed(0)} ms (runs: ${times.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`PSS of program + web processes: median ${(median(memory) / 1024).toFixed(1)} MiB`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
