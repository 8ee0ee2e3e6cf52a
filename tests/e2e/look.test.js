// What the window looks like where the engine and the desktop decide it: the
// toolbar at the smallest window size in both themes, and the fonts the style
// sheet names being there to use.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, until, sleep, windowsTitled } = require('./program');

const TITLE = '未命名 — Norvane Markdown';

test('at the smallest window size every toolbar control is whole, in view and not cut short, in both themes', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await until('the page to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0'));
  const [id] = await until('the window', () => windowsTitled(TITLE).length === 1 && windowsTitled(TITLE));
  // Asked for less, the window keeps its minimum size.
  execFileSync('xdotool', ['windowsize', '--sync', id, '600', '400']);
  await until('the smallest size', async () => {
    const [w, h] = await program.eval('return [innerWidth, innerHeight]');
    return w === 860 && h === 520;
  });

  for (const theme of ['light', 'dark']) {
    await program.eval(`setTheme(${JSON.stringify(theme)}); return true`);
    await sleep(200);
    const layout = await program.eval(`
      const bar = document.querySelector('.toolbar');
      const box = bar.getBoundingClientRect();
      const inner = { left: box.left + parseFloat(getComputedStyle(bar).paddingLeft), right: box.right - parseFloat(getComputedStyle(bar).paddingRight) };
      const controls = [...bar.querySelectorAll('button')].filter((b) => b.getClientRects().length);
      return {
        overflow: bar.scrollWidth - bar.clientWidth,
        outside: controls.filter((b) => { const r = b.getBoundingClientRect(); return r.left < inner.left || r.right > inner.right; })
          .map((b) => b.id || b.textContent.trim()),
        cut: controls.filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.id || b.textContent.trim()),
        themeButtonShown: controls.some((b) => b.id === 'btn-theme'),
      };`);
    assert.deepEqual(layout, { overflow: 0, outside: [], cut: [], themeButtonShown: true }, theme);
  }
});

test("the editor's monospace stack names a font that is installed, ahead of the generic fallback", () => {
  const css = fs.readFileSync(path.join(__dirname, '../../src/renderer/style/10-frame.css'), 'utf8');
  const stack = /--font-mono:\s*([^;]+);/.exec(css)[1].split(',').map((f) => f.trim().replace(/^"|"$/g, ''));
  const named = stack.filter((f) => !['monospace', 'sans-serif', 'serif'].includes(f));
  // fontconfig answers every family with some font; only a named one that answers with itself is there.
  const installed = named.filter((family) =>
    execFileSync('fc-match', ['--format=%{family}', family], { encoding: 'utf8' }).split(',').includes(family));
  assert.ok(installed.length > 0, `none of ${named.join(', ')} is installed`);
  assert.ok(installed.includes('JetBrains Mono'), installed.join(', '));
});
