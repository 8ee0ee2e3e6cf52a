// Find bar and scroll sync on long documents, in the real page in headless Chromium: how long
// each handler blocks and when the next frame is painted, with the find bar open on a frequent
// word. Prints figures (medians); asserts nothing.
//   node bench/find.js [KB ...]        default: 100 1024
//   QUERY=a node bench/find.js 1024    a one-letter query: about 50,000 occurrences in 1 MB
'use strict';

const { launchBrowser, openPage } = require('../tests/page/harness');
const { makeLongDocument } = require('./render-long-document');

const RUNS = Number(process.env.RUNS || 9);
const QUERY = process.env.QUERY || 'the'; // 'the': the most frequent word of the generated document

const { median } = require('./median');
const { installProbe } = require('./find-probe');
const ms = (x) => `${x.toFixed(1)} ms`;

async function measure(page, label, action, arg) {
  const blocked = [];
  const painted = [];
  for (let i = 0; i < RUNS; i++) {
    const [b, p] = await page.evaluate(action, [i, arg]);
    blocked.push(b);
    painted.push(p);
  }
  console.log(`  ${label.padEnd(50)} handler ${ms(median(blocked)).padStart(9)}   to next frame ${ms(median(painted)).padStart(9)}`);
}

// Runs `action` (a call of `benchUntilIdle` in the page) once every mark is built; prints the
// time until the page's find work is done and painted, the longest task meanwhile and the
// longest stall of the main thread (rendering included, which long tasks leave out).
async function measureUntilIdle(page, label, action, arg) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await page.evaluate(action, [i, arg]));
  const at = (k) => ms(median(runs.map((r) => r[k]))).padStart(9);
  console.log(`  ${label.padEnd(50)} total ${at(0)}   longest task ${at(1)}   longest stall ${at(2)}`);
}

async function benchSize(browser, kb) {
  const doc = makeLongDocument(kb * 1024);
  const { page, context } = await openPage(browser);
  await page.evaluate(installProbe);
  await page.evaluate((text) => setEditorText(text, '\n'), doc);
  // A long preview goes in by parts; measure on the whole of it.
  await page.evaluate(() => previewSettled());
  const counts = await page.evaluate((q) => {
    openFind();
    const input = document.getElementById('find-input');
    input.value = q;
    input.dispatchEvent(new Event('input'));
    flushFindMarks();
    return [findUi.matches.length, typeof previewHitCount === 'function' ? previewHitCount() : findUi.previewHits.length, document.querySelectorAll('#preview h1,#preview h2,#preview h3,#preview h4').length];
  }, QUERY);
  console.log(`${kb} KB document (${doc.length} characters): "${QUERY}" occurs ${counts[0]} times, ` +
    `${counts[1]} marks in the preview, ${counts[2]} headings`);

  // A keystroke in the editor and the render 80 ms later, first with the bar closed (the
  // workspace's own cost), then open: the input handler recounts, the render rebuilds the
  // layer and the preview marks as well.
  const keystroke = () => window.benchTime(() => {
    const editor = document.getElementById('editor');
    editor.setRangeText('x', 1000, 1000, 'end');
    editor.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const typedRender = () => window.benchTime(() => {
    const editor = document.getElementById('editor');
    editor.setRangeText('y', 1000, 1000, 'end');
    renderNow();
  });
  await page.evaluate(() => closeFind());
  await measure(page, 'keystroke in the editor, bar closed', keystroke);
  await measure(page, 'render after a keystroke, bar closed', typedRender);
  await page.evaluate((q) => {
    openFind();
    const input = document.getElementById('find-input');
    input.value = q;
    input.dispatchEvent(new Event('input'));
    flushFindMarks();
  }, QUERY);
  await measure(page, 'keystroke in the editor, bar open', keystroke);
  await measure(page, 'render after a keystroke, bar open', typedRender);

  await measure(page, 'a key in the find field (the query changes)', ([i, q]) => window.benchTime(() => {
    const input = document.getElementById('find-input');
    input.value = i % 2 ? q : q.toUpperCase();
    input.dispatchEvent(new Event('input'));
  }), QUERY);
  await measure(page, '  marks after the pause in typing (if put off)', ([i, q]) => {
    const input = document.getElementById('find-input');
    input.value = i % 2 ? q : q.toUpperCase();
    input.dispatchEvent(new Event('input'));
    return window.benchTime(() => flushFindMarks());
  }, QUERY);
  // From a change of the query until every mark is built, and the longest task meanwhile.
  await measureUntilIdle(page, 'query change until every mark is built', ([k, q]) => window.benchUntilIdle(() => {
    const input = document.getElementById('find-input');
    input.value = k % 2 ? q : q.toUpperCase();
    input.dispatchEvent(new Event('input'));
    flushFindMarks();
  }), QUERY);
  // An edit with the bar open: the key, its render and the marks rebuilt after the pause.
  await measureUntilIdle(page, 'an edit until every mark is built again', ([k]) => window.benchUntilIdle(() => {
    const editor = document.getElementById('editor');
    editor.setRangeText(k % 2 ? 'a' : 'b', 1000, 1000, 'end');
    editor.dispatchEvent(new Event('input', { bubbles: true }));
    renderNow();
  }), QUERY);
  // Escape with every mark built, until the last one is gone; the query comes back after.
  await measureUntilIdle(page, 'clearing the find until every mark is gone', ([, q]) => window.benchUntilIdle(
    () => closeFind(),
    () => {
      openFind();
      const input = document.getElementById('find-input');
      input.value = q;
      input.dispatchEvent(new Event('input'));
      flushFindMarks();
    }), QUERY);
  await measure(page, 'Enter in the find field (next occurrence)', () => window.benchTime(() => findNext(false)));

  await page.evaluate(() => setMode('split'));
  await measure(page, 'outline click on a heading near the end (jump)', ([i]) => window.benchTime(() => {
    jumpToHeading(outlineItems.length - 1 - (i % 5));
  }));
  await measure(page, 'editor scroll step in split mode (sync + layer)', ([i]) => window.benchTime(() => {
    const editor = document.getElementById('editor');
    editor.scrollTop = ((i * 7919) % 97) / 97 * (editor.scrollHeight - editor.clientHeight);
    onEditorScroll();
  }));
  await measure(page, 'preview scroll step in split mode (sync + outline)', ([i]) => window.benchTime(() => {
    const preview = document.getElementById('preview');
    scrollSyncUi.suppressUntil = 0;
    scrollSyncUi.lock = false;
    preview.scrollTop = ((i * 7919) % 97) / 97 * (preview.scrollHeight - preview.clientHeight);
    onPreviewScroll();
  }));
  await context.close();
}

(async () => {
  const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
  const browser = await launchBrowser();
  try {
    for (const kb of sizes.length ? sizes : [100, 1024]) await benchSize(browser, kb);
  } finally {
    await browser.close();
  }
})();
