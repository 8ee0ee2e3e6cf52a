// Folder sidebar on a large folder, in the real page in headless Chromium: the time from a
// listing's answer to its rows being drawn, and one pass of the open-file mark. Prints figures
// (medians); asserts nothing.
//   node bench/sidebar.js [ENTRIES ...]        default: 1000 10000
'use strict';

const { launchBrowser, openPage } = require('../tests/page/harness');

const RUNS = Number(process.env.RUNS || 9);

const { median } = require('./median');
const ms = (x) => `${x.toFixed(1)} ms`;

function listing(count) {
  const entries = [];
  const dirs = Math.floor(count / 20);
  for (let i = 0; i < count; i++) {
    const isDir = i < dirs;
    const name = isDir ? `folder ${String(i).padStart(5, '0')}` : `笔记 ${String(i).padStart(5, '0')} notes.md`;
    entries.push({ name, path: `/bench/${name}`, isDir });
  }
  return { ok: true, path: '/bench', name: 'bench', entries };
}

// In the page: the folder dialog answers the listing; from the moment its answer reaches the
// sidebar to the first frame painted after the rows were built.
async function answerToDrawn(page, i) {
  return page.evaluate(async (run) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    await frame();
    const ask = api.dirOpen;
    let answered = 0;
    api.dirOpen = () => ask().then((result) => { answered = performance.now(); return result; });
    try {
      await pickFolder();
      const built = performance.now();
      await frame();
      const drawn = performance.now();
      return [built - answered, drawn - answered, document.querySelectorAll('#sb-body .tree-row').length, run];
    } finally {
      api.dirOpen = ask;
    }
  }, i);
}

async function markPass(page) {
  return page.evaluate(() => {
    const rows = document.querySelectorAll('#sb-body .tree-row');
    state.path = rows[rows.length - 1].dataset.path; // the last row: the whole pass
    const t0 = performance.now();
    highlightTree();
    return performance.now() - t0;
  });
}

async function benchSize(browser, count) {
  const { page, context } = await openPage(browser, { host: { answers: { open_dir_dialog: listing(count) } } });
  const built = [];
  const drawn = [];
  const marks = [];
  let rows = 0;
  for (let i = 0; i < RUNS; i++) {
    const [b, d, n] = await answerToDrawn(page, i);
    built.push(b);
    drawn.push(d);
    rows = n;
    marks.push(await markPass(page));
  }
  console.log(`${count} entries (${rows} rows): answer to rows built ${ms(median(built)).padStart(9)}, ` +
    `to rows drawn ${ms(median(drawn)).padStart(9)}; open-file mark ${ms(median(marks)).padStart(8)}`);
  await context.close();
}

async function main() {
  const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
  const browser = await launchBrowser();
  try {
    for (const count of sizes.length ? sizes : [1000, 10000]) await benchSize(browser, count);
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
