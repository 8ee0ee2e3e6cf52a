// Typing benchmark: the real page in headless Chromium (with the test's fake host),
// documents of 10 KB, 100 KB and 1 MB of realistic Markdown, keystrokes typed in
// the middle of the document. It prints, per size:
//   handler   how long the editor's input handlers block a keystroke (the unsaved
//             mark, the caret label, the render timer) before the delayed render
//   render    the render itself: preview, counts and outline
//   + layout  the render plus the style and layout of the new preview
//   on screen from the keystroke's input event until the next frame with it has been
//             laid out; this includes the engine relaying out the text area itself
//   latency   from the keystroke's input event to the finished render (80 ms delay included)
// Run: node bench/typing.js [--quick]
'use strict';
const { launchBrowser, openWorkspace } = require('../tests/page/harness');
const { makeLongDocument } = require('./render-long-document.js');

const quick = process.argv.includes('--quick');
const SIZES = [10, 100, 1024];
const SPACED_KEYS = quick ? 8 : 25; // each one renders on its own
const BURST_KEYS = quick ? 20 : 60; // typed fast: one render at the end

function stats(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1] };
}

function fmt(ms) {
  return (ms < 10 ? ms.toFixed(2) : ms.toFixed(1)).padStart(7);
}

function line(label, s) {
  console.log(`  ${label.padEnd(10)} median ${fmt(s.median)} ms   p90 ${fmt(s.p90)} ms   max ${fmt(s.max)} ms`);
}

// Instruments the page: input handler time (a capture listener on the window runs
// before the editor's own listeners, a bubble listener after them) and every render.
function instrument(page) {
  return page.evaluate(() => {
    const m = { handlers: [], renders: [], inputs: [], frames: [] };
    window.__bench = m;
    let start = 0;
    window.addEventListener('input', () => {
      start = performance.now();
      m.inputs.push(start);
      const from = start;
      // A task queued from the frame callback runs once that frame is laid out and painted.
      requestAnimationFrame(() => setTimeout(() => m.frames.push(performance.now() - from), 0));
    }, true);
    window.addEventListener('input', () => { m.handlers.push(performance.now() - start); });
    const render = renderNow;
    window.renderNow = () => {
      const t0 = performance.now();
      render();
      const t1 = performance.now();
      void previewEl.getBoundingClientRect(); // style and layout of the new preview
      m.renders.push({ start: t0, work: t1 - t0, withLayout: performance.now() - t0, end: t1 });
    };
  });
}

async function loadDocument(page, text) {
  await page.evaluate((t) => {
    setEditorText(t, '\n');
    setDirty(false);
    // The caret goes to the end of a line near the middle.
    const mid = editorEl.value.indexOf('\n', Math.floor(editorEl.value.length / 2));
    editorEl.focus();
    editorEl.setSelectionRange(mid, mid);
    window.__bench.handlers.length = 0;
    window.__bench.renders.length = 0;
    window.__bench.inputs.length = 0;
    window.__bench.frames.length = 0;
  }, text);
}

async function measure(browser, kb) {
  const { page, context } = await openWorkspace(browser);
  try {
    await instrument(page);
    const text = makeLongDocument(kb * 1024);
    await loadDocument(page, text);

    // Keystrokes far enough apart that each is rendered on its own.
    for (let i = 0; i < SPACED_KEYS; i++) {
      await page.keyboard.type(i % 7 === 6 ? ' ' : 'x');
      await page.waitForFunction((n) => window.__bench.renders.length >= n, i + 1);
    }
    const spaced = await page.evaluate(() => window.__bench);
    const latency = spaced.renders.map((r, i) => r.end - spaced.inputs[i]);

    // A fast burst: each keystroke only pays for its handlers.
    await loadDocument(page, text);
    await page.keyboard.type('y'.repeat(BURST_KEYS), { delay: 15 });
    await page.waitForFunction(() => window.__bench.renders.length >= 1);
    await page.waitForTimeout(300);
    const burst = await page.evaluate(() => window.__bench);

    const bytes = Buffer.byteLength(text);
    console.log(`${kb >= 1024 ? `${kb / 1024} MB` : `${kb} KB`} document (${(bytes / 1024).toFixed(0)} KB, ${text.split('\n').length} lines)`);
    line('handler', stats(spaced.handlers.concat(burst.handlers)));
    line('on screen', stats(burst.frames));
    line('render', stats(spaced.renders.map((r) => r.work)));
    line('+ layout', stats(spaced.renders.map((r) => r.withLayout)));
    line('latency', stats(latency));
    console.log(`  burst of ${BURST_KEYS} keys 15 ms apart: ${burst.renders.length} render(s)`);
  } finally {
    await context.close();
  }
}

(async () => {
  const browser = await launchBrowser();
  try {
    console.log('Frame budget at 60 Hz: 16.7 ms\n');
    for (const kb of SIZES) await measure(browser, kb);
  } finally {
    await browser.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
