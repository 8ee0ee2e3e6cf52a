'use strict';
// Find on many occurrences in the real window (the test variant under Xvfb): a document of the
// given size opened in a running window, the find bar on a frequent query. Prints medians of:
// the handler's own time, the next frame painted, the time until every mark is built (or
// gone) and the longest stall of the page's main thread meanwhile (a 10 ms heartbeat; every
// window freezes for that long), for the first query on block texts not read yet, the first
// query typed into the open bar, a change of the query, Enter, Shift+Enter from the first
// occurrence to the last, an edit, the bar opened again on its query and clearing the find.
// Run: bench/find-window [KB]   (default 1024; env RUNS, QUERY)
// Uses the test variant (for its control socket): build build/test first.
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { installProbe } = require('./find-probe');
const { median } = require('./median');

const RUNS = Number(process.env.RUNS || 5);
const QUERY = process.env.QUERY || 'a';
const KB = Number(process.argv[2]) || 1024;
const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);

// In the page: types `q` into the find field, as an input event does.
const typeQuery = (q) => `(() => {
  const input = document.getElementById('find-input');
  input.value = ${JSON.stringify(q)};
  input.dispatchEvent(new Event('input'));
  flushFindMarks();
})`;

async function measure(program, label, action, restore = 'null', runs = RUNS) {
  const rows = [];
  for (let i = 0; i < runs; i++) {
    rows.push(await program.eval(`return await window.benchUntilIdle(${action(i)}, ${restore});`));
  }
  const at = (k) => ms(median(rows.map((r) => r[k])));
  console.log(`  ${label.padEnd(34)} handler ${at(3)}   painted ${at(4)}   all done ${at(0)}   longest stall ${at(2)}`);
}

(async () => {
  const home = makeHome();
  const file = path.join(home, 'long.md');
  fs.writeFileSync(file, makeLongDocument(KB * 1024));
  const program = await Program.start({ home });
  try {
    await program.eval(`(${installProbe})(); await doOpenPath(${JSON.stringify(file)});
      await previewSettled(); await window.benchFrame(); return true;`);
    await program.eval("setMode('split'); return true");
    const counts = await program.eval(`openFind(); ${typeQuery(QUERY)}();
      while (findUi.previewQuery !== findQuery()) await new Promise((resolve) => setTimeout(resolve, 10));
      return [findUi.matches.length, previewHitCount()];`);
    console.log(`${KB} KB document: "${QUERY}" occurs ${counts[0]} times, ${counts[1]} in the preview (WebKitGTK window)`);
    await program.eval("closeFind(); openFind(); document.getElementById('find-input').value = ''; return true");
    // The first query on a preview whose blocks' texts are not read yet (as after opening or a
    // render that replaced them): the bar opened and the query typed in the same moment.
    const unread = "() => { closeFind(); document.getElementById('find-input').value = ''; findManyUi.texts = new WeakMap(); }";
    await program.eval(`(${unread})(); return true`);
    await measure(program, 'first query, block texts unread', () => `() => { openFind(); ${typeQuery(QUERY)}(); }`, unread);
    await program.eval("openFind(); return true");
    // The first query in the bar builds the layer's text as well.
    await measure(program, 'first query', () => typeQuery(QUERY),
      "() => { closeFind(); openFind(); document.getElementById('find-input').value = ''; }");
    await program.eval(`${typeQuery(QUERY)}(); return true`);
    await measure(program, 'query change', (i) => typeQuery(i % 2 ? QUERY : QUERY.toUpperCase()));
    await measure(program, 'Enter (next occurrence)', () => '() => findNext(false)');
    // From the first occurrence back to the last, whose block is far from the view.
    await program.eval('selectMatch(0); return true');
    await measure(program, 'Shift+Enter (first to last)', () => '() => findNext(true)', '() => selectMatch(0)');
    // A key typed into the editor and its render; the marks are rebuilt after the pause.
    await measure(program, 'an edit (key and render)', (i) => `() => {
      const editor = document.getElementById('editor');
      editor.setRangeText(${JSON.stringify(i % 2 ? 'a' : 'b')}, 1000, 1000, 'end');
      editor.dispatchEvent(new Event('input', { bubbles: true }));
      renderNow();
    }`);
    // The bar closed and opened again on the kept query (Escape, Ctrl+F): the panes change height.
    await program.eval('closeFind(); return true');
    await measure(program, 'bar opened (Ctrl+F)', () => '() => openFind()', '() => closeFind()');
    await measure(program, 'clearing (Escape)', () => '() => closeFind()',
      `() => { openFind(); ${typeQuery(QUERY)}(); }`);
  } finally {
    await program.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
