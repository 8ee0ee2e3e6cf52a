'use strict';
// Edits of a long document in the real window, with real keys: per kind of edit, keystroke to the
// preview updated and painted, and the longest time the page's main thread was blocked from the
// key until then (every window of the program waits that long), and in the second after that (the
// work that follows the painted preview: the outline, the preview settling). Kinds: a letter typed
// inside a paragraph in the middle of the document, Enter and Backspace there (every heading below
// moves a line), a letter typed in the first paragraph, and a fence opened and closed above it; also
// the time the outline takes to follow each key (in a task of its own, often after the preview is
// painted).
// Run: bench/edit-window [sizes in KB, e.g. 1024 10240]   (env RUNS (default 1), KEYS (default 5),
// KINDS: only the kinds whose name matches this regular expression)
// Uses the test variant (for its control socket): build build/test first; NORVANE_PROGRAM picks
// another build (a "before" built side by side, run alternately with this one).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Program, sleep, until, windowsTitled } = require('../tests/e2e/program');
const { makeLongDocument } = require('./render-long-document.js');
const { median } = require('./median');
const { NEXT_PAINT } = require('./page-watch');

const RUNS = Number(process.env.RUNS || 1);
const KEYS = Number(process.env.KEYS || 5);
const SIZES_KB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_KB.length ? SIZES_KB : [1024, 10240];

// In the page: the caret goes to the fourth character of the first paragraph at or after `at`
// (a fraction of the text); each key then records key-down, the first change of the preview after
// it, the frame painted after that change, and the longest gap between 10 ms heartbeats meanwhile.
// A kind's `line` goes in as a line of its own before that paragraph, with the caret at its end.
const PREPARE = (at, line) => `
  const e = editorView;
  const text = e.value;
  let p = Math.floor(text.length * ${at});
  for (;;) {
    p = text.indexOf('\\n\\n', p) + 2;
    if (/[a-z]/.test(text.charAt(p))) break;
  }
  e.focus({ preventScroll: true });
  const line = ${JSON.stringify(line || '')};
  if (line) {
    e.setSelectionRange(p, p);
    e.insertText(line + '\\n');
    renderNow();
    e.setSelectionRange(p + line.length, p + line.length);
  } else {
    e.setSelectionRange(p + 3, p + 3);
  }
  window.__keys = [];
  window.__key = null;
  if (!window.__editWatch) {
    window.__editWatch = true;
    // The outline follows in a task of its own: its time per key is counted apart.
    const outline = updateOutline;
    updateOutline = () => {
      const t = performance.now();
      outline();
      if (window.__key) window.__key.outline = (window.__key.outline || 0) + performance.now() - t;
    };
    window.addEventListener('keydown', (ev) => {
      window.__key = { down: ev.timeStamp, stall: 0, last: performance.now(), later: 0 };
    }, true);
    setInterval(() => {
      const k = window.__key;
      if (!k) return;
      const now = performance.now();
      // Also the tasks after the preview is painted, until the next key a second later.
      k.later = Math.max(k.later, now - k.last);
      if (!k.shown) k.stall = Math.max(k.stall, now - k.last);
      k.last = now;
    }, 10);
    new MutationObserver(() => {
      const k = window.__key;
      if (!k || k.changed) return;
      k.changed = performance.now();
      requestAnimationFrame(() => setTimeout(() => {
        k.shown = performance.now();
        k.stall = Math.max(k.stall, k.shown - k.last);
        window.__keys.push(k);
      }, 0));
    }).observe(document.getElementById('preview'), { childList: true, subtree: true, characterData: true, attributes: true });
  }
  await ${NEXT_PAINT};`;

const ALL_KINDS = [
  { name: 'letter in the middle', at: 0.5, key: 'x' },
  // Enter and Backspace by turns: each splits or joins a line of the paragraph, so that every key
  // changes what the preview shows (a second Enter would only add a blank line).
  { name: 'Enter in the middle', at: 0.5, key: ['Return', 'BackSpace'] },
  { name: 'letter at the top', at: 0, key: 'x' },
  // A third backtick opens a fence that nothing closes: the rest of the document becomes one
  // block; Backspace makes it a paragraph again and every block after it comes back.
  { name: 'fence at the top', at: 0, line: '``', key: ['grave', 'BackSpace'] },
  // A letter at the end of one top-level block of ~300 KB in the middle, rendered and laid out whole.
  { name: 'letter in a huge paragraph', at: 0.5, line: 'word '.repeat(60000), key: 'x' },
  { name: 'letter in a huge list', at: 0.5, line: '- an item of a long list\n'.repeat(12000) + '- the last item', key: 'x' },
  { name: 'letter in a huge quote', at: 0.5, line: '> a line of a long quote\n'.repeat(12000) + '> the last line', key: 'x' },
];
const KINDS = ALL_KINDS.filter((kind) => new RegExp(process.env.KINDS || '').test(kind.name));

async function measure(file) {
  const program = await Program.start();
  try {
    await program.eval(`await doOpenPath(${JSON.stringify(file)}); await previewSettled(); await ${NEXT_PAINT};`);
    await sleep(1500);
    const title = `${path.basename(file)} — Norvane Markdown`;
    const [win] = await until('the window', () => windowsTitled(title).length === 1 && windowsTitled(title));
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    const results = {};
    for (const kind of KINDS) {
      await program.eval(PREPARE(kind.at, kind.line));
      for (let i = 0; i < KEYS; i++) {
        const names = [].concat(kind.key);
        execFileSync('xdotool', ['key', '--window', win, names[i % names.length]]);
        const followed = async () => (await program.eval('return window.__keys.length')) > i;
        await until('the preview to follow the key', followed, 120000);
        // The next key lands on a quiet page.
        await sleep(1000);
      }
      const keys = await program.eval('return window.__keys');
      const summary = (some) => ({
        shown: median(some.map((k) => k.shown - k.down)),
        stall: median(some.map((k) => k.stall)),
        later: median(some.map((k) => k.later)),
        outline: median(some.map((k) => k.outline || 0)),
      });
      results[kind.name] = summary(keys);
      // Keys by turns (a fence opened, then closed) also each on its own.
      const names = [].concat(kind.key);
      if (names.length > 1) {
        names.forEach((key, j) => {
          results[`${kind.name}, ${key}`] = summary(keys.filter((_, i) => i % names.length === j));
        });
      }
    }
    return results;
  } finally {
    await program.stop();
  }
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  const ms = (x) => `${Math.round(x)} ms`;
  for (const kb of SIZES) {
    const file = path.join(dir, `edit-${kb}k.md`);
    fs.writeFileSync(file, makeLongDocument(kb * 1024));
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measure(file));
    console.log(`\n${kb} KB, ${RUNS} run(s) of ${KEYS} keys, medians:`);
    for (const name of Object.keys(runs[0])) {
      const each = (key) => runs.map((x) => ms(x[name][key])).join(', ');
      console.log(`  ${name.padEnd(32)} keystroke to preview painted ${ms(median(runs.map((x) => x[name].shown)))}, ` +
        `longest block ${ms(median(runs.map((x) => x[name].stall)))} ` +
        `(within a second: ${ms(median(runs.map((x) => x[name].later)))}), ` +
        `outline ${ms(median(runs.map((x) => x[name].outline)))}` + (RUNS > 1 ? `  (runs: ${each('shown')}; ${each('stall')})` : ''));
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
