// Folder sidebar on a large folder in the real window (WebKitGTK): a real folder of Markdown
// files listed by the host, from the listing's answer to its rows being drawn. Prints figures
// (medians); asserts nothing. Needs a display, e.g.:
//   NORVANE_PROGRAM=$PWD/build/test/norvane-markdown-test xvfb-run -a -s "-screen 0 1920x1080x24" \
//     dbus-run-session -- node bench/sidebar-window.js [FILES ...]        default: 1000 10000
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome } = require('../tests/e2e/program');

const RUNS = Number(process.env.RUNS || 7);

const { median } = require('./median');
const ms = (x) => `${x.toFixed(1)} ms`;

function makeFolder(home, count) {
  const folder = path.join(home, `folder-${count}`);
  fs.mkdirSync(folder);
  for (let i = 0; i < count; i++) fs.writeFileSync(path.join(folder, `笔记 ${String(i).padStart(5, '0')}.md`), '');
  return folder;
}

// In the page: asks the host for the listing, then makes it the root as a chosen folder is.
const MEASURE = (folder) => `
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  await frame();
  const asked = performance.now();
  const result = await api.dirRead(${JSON.stringify(folder)});
  const answered = performance.now();
  setDir(result, true);
  const built = performance.now();
  await frame();
  return [answered - asked, built - answered, performance.now() - answered,
    document.querySelectorAll('#sb-body .tree-row').length];`;

async function main() {
  const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
  const home = makeHome();
  const program = await Program.start({ home });
  try {
    await program.eval('return typeof initSidebar');
    for (const count of sizes.length ? sizes : [1000, 10000]) {
      const folder = makeFolder(home, count);
      const runs = [];
      for (let i = 0; i < RUNS; i++) runs.push(await program.eval(MEASURE(folder)));
      const col = (k) => median(runs.map((r) => r[k]));
      console.log(`${count} files (${runs[0][3]} rows): host listing ${ms(col(0)).padStart(9)}; ` +
        `answer to rows built ${ms(col(1)).padStart(9)}, to rows drawn ${ms(col(2)).padStart(9)}`);
    }
  } finally {
    await program.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
