'use strict';
// The preview of a long document in the real window, per size in a fresh program: opening the
// file (until the preview's first frame is painted, until the whole preview is ready, and the
// longest time the page's main thread was blocked meanwhile), then scrolling the preview through
// from top to bottom in 200 jumps and 100 screens paged one by one from the middle (the longest
// jump or page to its painted frame, and the longest block), with the web process's memory after
// the opening and after the scrolling.
// Run: bench/preview-window [sizes in KB, e.g. 1024 10240]   (env RUNS, default 1)
// Uses the test variant (for its control socket): build build/test first; NORVANE_PROGRAM picks
// another build (a "before" built side by side).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Program, sleep } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { webProcesses, pssKiB } = require('./processes');
const { median } = require('./median');
const { WATCH_STALLS, NEXT_PAINT } = require('./page-watch');

const RUNS = Number(process.env.RUNS || 1);
const SIZES_KB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_KB.length ? SIZES_KB : [1024, 10240];

function pssMiB(program) {
  return webProcesses(program.child.pid).reduce((kib, p) => kib + pssKiB(p), 0) / 1024;
}

async function measure(file) {
  const program = await Program.start();
  try {
    await sleep(1500);
    const empty = pssMiB(program);
    const open = await program.eval(`${WATCH_STALLS}
      const t0 = performance.now();
      await doOpenPath(${JSON.stringify(file)});
      await ${NEXT_PAINT};
      const first = performance.now() - t0;
      await previewSettled();
      await ${NEXT_PAINT};
      const whole = performance.now() - t0;
      const stall = Math.max(window.__stall.max, performance.now() - window.__stall.last);
      const stubs = document.querySelectorAll('#preview > .preview-stub').length;
      return { first, whole, stall, blocks: previewEl.children.length, inDom: previewEl.children.length - stubs };`);
    await sleep(2000);
    const opened = pssMiB(program);
    const scroll = await program.eval(`${WATCH_STALLS}
      const box = previewScrollBox();
      let longest = 0;
      const t0 = performance.now();
      const step = async (place) => {
        const s = performance.now();
        place();
        await ${NEXT_PAINT};
        longest = Math.max(longest, performance.now() - s);
      };
      for (let i = 0; i <= 200; i++) await step(() => { box.scrollTop = (i / 200) * (box.scrollHeight - box.clientHeight); });
      box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
      await ${NEXT_PAINT};
      for (let i = 0; i < 100; i++) await step(() => { box.scrollTop += box.clientHeight; });
      const stubs = document.querySelectorAll('#preview > .preview-stub').length;
      return { total: performance.now() - t0, longest, stall: Math.max(window.__stall.max, performance.now() - window.__stall.last),
        inDom: previewEl.children.length - stubs };`);
    await sleep(2000);
    const scrolled = pssMiB(program);
    return { open, scroll, memory: { empty, opened: opened - empty, scrolled: scrolled - empty } };
  } finally {
    await program.stop();
  }
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  const ms = (x) => `${Math.round(x)} ms`;
  const mib = (x) => `${Math.round(x)} MiB`;
  for (const kb of SIZES) {
    const file = path.join(dir, `preview-${kb}k.md`);
    fs.writeFileSync(file, makeLongDocument(kb * 1024));
    const size = fs.statSync(file).size / 1048576;
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measure(file));
    const pick = (f) => median(runs.map(f));
    const each = (f, unit) => runs.map((x) => unit(f(x))).join(', ');
    console.log(`\n${kb} KB (${size.toFixed(2)} MiB), ${RUNS} run(s), medians:`);
    console.log(`  open    first preview frame ${ms(pick((x) => x.open.first))}, whole preview ready ${ms(pick((x) => x.open.whole))}, ` +
      `longest block ${ms(pick((x) => x.open.stall))}; ${runs[0].open.blocks} blocks, ${runs[0].open.inDom} in the DOM`);
    console.log(`  scroll  longest jump or page to painted ${ms(pick((x) => x.scroll.longest))}, longest block ${ms(pick((x) => x.scroll.stall))}, ` +
      `all 301 steps ${ms(pick((x) => x.scroll.total))}; ${runs[0].scroll.inDom} blocks in the DOM after`);
    console.log(`  memory  web process after opening +${mib(pick((x) => x.memory.opened))} (${(pick((x) => x.memory.opened) / size).toFixed(0)}× the file), ` +
      `after scrolling through +${mib(pick((x) => x.memory.scrolled))} (empty window ${mib(pick((x) => x.memory.empty))})`);
    if (RUNS > 1) {
      console.log(`  runs    whole ${each((x) => x.open.whole, ms)}; opened ${each((x) => x.memory.opened, mib)}; scrolled ${each((x) => x.memory.scrolled, mib)}; ` +
        `longest step ${each((x) => x.scroll.longest, ms)}`);
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
