// Undo and redo from the keyboard in the real engine, which gives a text field no
// undo keys of its own: the editor's edits (typing, list continuation, paste through
// the host) and the find field's, each with real key presses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, sleep, windowsTitled } = require('./program');

const TITLE = (name, dirty = false) => `${dirty ? '● ' : ''}${name} — Norvane Markdown`;
// Long enough for the engine to handle a key and the page its input event.
const KEY_MS = 150;

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

async function press(...keys) {
  for (const key of keys) {
    xdotool('key', key);
    await sleep(KEY_MS);
  }
}

const editor = (program) => program.eval(`return {
  text: editorEl.value, dirty: state.dirty, badge: !document.getElementById('st-dirty').hidden,
}`);

test('Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo in the editor and in the find field', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'keys.md');
  fs.writeFileSync(file, 'saved\n');
  const program = await Program.start({ home, args: [file] });
  t.after(() => program.stop());
  const [id] = await until('the window', () => windowsTitled(TITLE('keys.md')).length === 1 && windowsTitled(TITLE('keys.md')));
  xdotool('windowfocus', '--sync', id);
  const box = await program.eval("const r = editorEl.getBoundingClientRect(); return { x: Math.round(r.left + 40), y: Math.round(r.top + 40) }");
  xdotool('mousemove', '--window', id, box.x, box.y, 'click', '1');
  await sleep(KEY_MS);
  await press('ctrl+End');

  await t.test('typing is undone back to the saved text, which clears every unsaved mark, and redone', async () => {
    xdotool('type', '--delay', 30, 'typed');
    await until('the typed text', async () => (await editor(program)).text === 'saved\ntyped');
    await until('the unsaved title', () => windowsTitled(TITLE('keys.md', true)).length === 1);

    await press('ctrl+z');
    assert.deepEqual(await editor(program), { text: 'saved\n', dirty: false, badge: false });
    await until('the clean title', () => windowsTitled(TITLE('keys.md')).length === 1);
    await press('ctrl+y');
    assert.deepEqual(await editor(program), { text: 'saved\ntyped', dirty: true, badge: true });
    await press('ctrl+z', 'ctrl+shift+z');
    assert.deepEqual(await editor(program), { text: 'saved\ntyped', dirty: true, badge: true });
  });

  await t.test('a continued list item and a paste through the host are one undo step each', async () => {
    await press('Return', 'minus');
    xdotool('type', '--delay', 30, ' item');
    await press('Return');
    assert.equal((await editor(program)).text, 'saved\ntyped\n- item\n- ');
    await press('ctrl+z');
    assert.equal((await editor(program)).text, 'saved\ntyped\n- item');

    await program.eval("await hostApi.invoke('write_clipboard_text', { text: 'one\\r\\ntwo' }); await pasteIntoEditor(); return true");
    assert.equal((await editor(program)).text, 'saved\ntyped\n- itemone\ntwo');
    await press('ctrl+z');
    assert.equal((await editor(program)).text, 'saved\ntyped\n- item');
    await press('ctrl+y');
    assert.equal((await editor(program)).text, 'saved\ntyped\n- itemone\ntwo');
  });

  await t.test('in the find field the keys act on the field and leave the editor alone', async () => {
    const before = (await editor(program)).text;
    await press('ctrl+f');
    xdotool('type', '--delay', 30, 'item');
    await until('the query', async () => (await program.eval("return document.getElementById('find-input').value")) === 'item');
    await press('ctrl+z');
    assert.equal(await program.eval("return document.getElementById('find-input').value"), '');
    await press('ctrl+shift+z');
    assert.equal(await program.eval("return document.getElementById('find-input').value"), 'item');
    assert.equal((await editor(program)).text, before);
    assert.equal(await program.eval('return document.activeElement.id'), 'find-input');
  });
});
