'use strict';
// Editor windows: opening one with a large document, memory per window, and a
// switch of 8 documents between tabs and windows; see bench/windows.
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, sleep } = require('../tests/e2e/program');
const { treePssKiB } = require('./processes');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 5);

// Polls finely (the figures are in tens of milliseconds) until `probe` is true.
async function poll(probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      if (await probe()) return Date.now();
    } catch { /* the window is not there yet */ }
    await sleep(5);
  }
  throw new Error('timed out');
}

async function shows(program, label, file) {
  const reply = await program.control.evalRaw(
    `return typeof state === 'object' && state.path === ${JSON.stringify(file)} && editorEl.value.length > 0`, label);
  return reply.ok && reply.value === true;
}

async function started(program, label) {
  return poll(async () => {
    const reply = await program.control.evalRaw('return typeof state === "object" && state.tabs.length > 0', label);
    return reply.ok && reply.value === true;
  });
}

function largeDocument(dir) {
  const file = path.join(dir, 'large.md');
  const block = '## 小节\n\n这是一段用于测量的正文，包含 **强调** 与 `代码`，以及一个[链接](https://example.com)。\n\n- 列表项一\n- 列表项二\n\n';
  fs.writeFileSync(file, block.repeat(Math.ceil(200 * 1024 / Buffer.byteLength(block))));
  return file;
}

async function openWithDocument(program, file) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const asked = Date.now();
    const label = await program.eval(`return await api.openNewWindow(${JSON.stringify(file)})`);
    const shown = await poll(() => shows(program, label, file));
    times.push(shown - asked);
    await program.eval('await api.closeWindow()', label);
    await sleep(300);
  }
  return times;
}

async function memoryByWindows(program) {
  const figures = [];
  let open = 1;
  for (const want of [1, 2, 4, 8]) {
    while (open < want) {
      const label = await program.eval('return await api.newWindow()');
      await started(program, label);
      open++;
    }
    await sleep(1500); // let the web processes settle
    figures.push([want, treePssKiB(program.child.pid) / 1024]);
  }
  return figures;
}

function switchTimes(home) {
  return withProgram(home, async (program) => {
    // Each run starts in tabs mode, whatever the run before left stored.
    await program.eval("await setOpenMode('tabs', true)");
    const files = [];
    for (let i = 0; i < 8; i++) {
      const file = path.join(home, `doc-${i}.md`);
      fs.writeFileSync(file, `# 文档 ${i}\n\n` + '正文。\n'.repeat(200));
      files.push(file);
      await program.eval(`await doOpenPath(${JSON.stringify(file)})`);
    }
    // The welcome tab is the ninth document: close it so that exactly 8 move.
    await program.eval('const w = state.tabs.find((t) => t.isWelcome); if (w) await closeTab(w.key)');
    const toWindowsStart = Date.now();
    await program.eval("document.getElementById('btn-openmode').click()");
    const toWindowsEnd = await poll(async () => {
      const labels = await program.control.windows();
      if (labels.length !== 8 || labels.includes('main')) return false;
      for (const label of labels) {
        const reply = await program.control.evalRaw('return typeof state === "object" && state.path !== null', label);
        if (!reply.ok || reply.value !== true) return false;
      }
      return true;
    });
    const [target] = await program.control.windows();
    const toTabsStart = Date.now();
    await program.eval("document.getElementById('btn-openmode').click()", target);
    const toTabsEnd = await poll(async () => {
      const labels = await program.control.windows();
      if (labels.length !== 1) return false;
      return (await program.eval('return state.tabs.length', target)) === 8;
    });
    return [toWindowsEnd - toWindowsStart, toTabsEnd - toTabsStart];
  });
}

// Runs `measure` on a freshly started program and stops it afterwards.
async function withProgram(home, measure) {
  const program = await Program.start({ home });
  try {
    await started(program, 'main');
    return await measure(program);
  } finally {
    await program.stop();
  }
}

(async () => {
  const home = makeHome();
  const memory = await withProgram(home, memoryByWindows);
  const openTimes = await withProgram(home, (program) => openWithDocument(program, largeDocument(home)));
  const switches = [];
  for (let i = 0; i < Math.min(RUNS, 3); i++) switches.push(await switchTimes(home));

  console.log(`runs: ${RUNS}`);
  console.log(`new window with a 200 KB document, asked to shown: median ${median(openTimes)} ms (runs: ${openTimes.join(', ')})`);
  for (const [count, mib] of memory) console.log(`PSS of program + web processes with ${count} window(s): ${mib.toFixed(1)} MiB`);
  const perWindow = (memory[3][1] - memory[0][1]) / 7;
  console.log(`memory added per further window (1 to 8): ${perWindow.toFixed(1)} MiB`);
  console.log(`switch of 8 documents, tabs to windows: median ${median(switches.map((s) => s[0]))} ms (runs: ${switches.map((s) => s[0]).join(', ')})`);
  console.log(`switch of 8 documents, windows to tabs: median ${median(switches.map((s) => s[1]))} ms (runs: ${switches.map((s) => s[1]).join(', ')})`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
