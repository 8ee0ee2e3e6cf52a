// Undo and redo from the keyboard in the real engine, which gives a text field no
// undo keys of its own: the editor's edits (typing, list continuation, paste through
// the host) and the find field's, each with real key presses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { until, sleep, windowsTitled, startEditing } = require('./program');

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
const findField = (program) => program.eval("return document.getElementById('find-input').value");

// Presses a key and waits until `read` gives `expected`: the engine handles keys on its own time.
async function pressThen(key, read, expected) {
  xdotool('key', key);
  let seen;
  try {
    await until(`${key} to give ${JSON.stringify(expected)}`, async () => {
      seen = await read();
      return JSON.stringify(seen) === JSON.stringify(expected);
    }, 5000);
  } catch {
    assert.deepEqual(seen, expected, key);
  }
  await sleep(KEY_MS);
}

test('Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo in the editor and in the find field', async (t) => {
  const { program } = await startEditing(t, 'keys.md', 'saved\n');
  await sleep(KEY_MS);

  await t.test('typing is undone back to the saved text, which clears every unsaved mark, and redone', async () => {
    xdotool('type', '--delay', 30, 'typed');
    await until('the typed text', async () => (await editor(program)).text === 'saved\ntyped');
    await until('the unsaved title', () => windowsTitled(TITLE('keys.md', true)).length === 1);

    const typed = { text: 'saved\ntyped', dirty: true, badge: true };
    await pressThen('ctrl+z', () => editor(program), { text: 'saved\n', dirty: false, badge: false });
    await until('the clean title', () => windowsTitled(TITLE('keys.md')).length === 1);
    await pressThen('ctrl+y', () => editor(program), typed);
    await pressThen('ctrl+z', () => editor(program), { text: 'saved\n', dirty: false, badge: false });
    await pressThen('ctrl+shift+z', () => editor(program), typed);
  });

  await t.test('a continued list item and a paste through the host are one undo step each', async () => {
    const text = async () => (await editor(program)).text;
    await press('Return', 'minus');
    xdotool('type', '--delay', 30, ' item');
    await pressThen('Return', text, 'saved\ntyped\n- item\n- ');
    await pressThen('ctrl+z', text, 'saved\ntyped\n- item');

    await program.eval("await hostApi.invoke('write_clipboard_text', { text: 'one\\r\\ntwo' }); await pasteIntoEditor(); return true");
    assert.equal(await text(), 'saved\ntyped\n- itemone\ntwo');
    await pressThen('ctrl+z', text, 'saved\ntyped\n- item');
    await pressThen('ctrl+y', text, 'saved\ntyped\n- itemone\ntwo');
  });

  await t.test('in the find field the keys act on the field and leave the editor alone', async () => {
    const before = (await editor(program)).text;
    await press('ctrl+f');
    xdotool('type', '--delay', 30, 'item');
    await until('the query', async () => (await findField(program)) === 'item');
    await pressThen('ctrl+z', () => findField(program), '');
    await pressThen('ctrl+shift+z', () => findField(program), 'item');
    assert.equal((await editor(program)).text, before);
    assert.equal(await program.eval('return document.activeElement.id'), 'find-input');
  });
});
