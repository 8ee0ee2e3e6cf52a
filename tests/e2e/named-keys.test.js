// Keys that the interface names, pressed in a real window: Ctrl+Shift+L switches the theme and
// Ctrl+Shift+T the outline, as the theme button's title, the welcome document and the outline's
// titles say.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { Program, until, windowsTitled } = require('./program');

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

const view = (program) => program.eval(`return {
  theme: document.documentElement.dataset.theme, storedTheme: localStorage.getItem('md-editor-theme'),
  outline: !document.getElementById('outline').hidden, storedOutline: localStorage.getItem('md-editor-outline'),
  text: editorEl.value,
}`);

test('Ctrl+Shift+L and Ctrl+Shift+T pressed in the editor switch the theme and the outline', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  const id = await until('the window', () => windowsTitled('未命名 — Norvane Markdown')[0]);
  await until('the page to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0'));
  xdotool('windowraise', id); // other programs' windows may overlap it: there is no window manager
  xdotool('windowfocus', '--sync', id);
  const box = await program.eval(`const r = document.getElementById('editor').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + 40) };`);
  xdotool('mousemove', '--window', id, box.x, box.y, 'click', 1);
  const before = await view(program);
  assert.equal(before.outline, true);
  const other = before.theme === 'dark' ? 'light' : 'dark';

  xdotool('key', '--window', id, 'ctrl+shift+l');
  await until('the other theme', async () => (await view(program)).theme === other);
  xdotool('key', '--window', id, 'ctrl+shift+t');
  await until('the outline to hide', async () => !(await view(program)).outline);
  assert.deepEqual(await view(program), { theme: other, storedTheme: other, outline: false, storedOutline: '0', text: before.text });

  xdotool('key', '--window', id, 'ctrl+shift+l');
  xdotool('key', '--window', id, 'ctrl+shift+t');
  await until('the theme and the outline back', async () => {
    const now = await view(program);
    return now.theme === before.theme && now.outline;
  });
  // The keys typed nothing into the document.
  assert.deepEqual(await view(program), { theme: before.theme, storedTheme: before.theme, outline: true, storedOutline: '1', text: before.text });
});
