// The editor's own keys: Enter continues or ends lists, Tab inserts two spaces, Escape closes the find bar.
'use strict';

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { useSharedPage } = require('./harness');

const opened = useSharedPage();
after(() => assert.deepEqual(opened.errors, []));

// Loads `text` as the clean document; "|" marks the caret, "«" and "»" a selection.
function load(text) {
  const start = text.includes('«') ? text.indexOf('«') : text.indexOf('|');
  const plain = text.replace(/[|«»]/g, '');
  const end = text.includes('»') ? text.indexOf('»') - 1 : start;
  return opened.page.evaluate(([t, s, e]) => {
    setEditorText(t, '\n');
    setDirty(false);
    const ed = document.getElementById('editor');
    ed.focus();
    ed.setSelectionRange(s, e);
  }, [plain, start, end]);
}

// The editor's text marked as `load` takes it.
const shown = () => opened.page.evaluate(() => {
  const { value, selectionStart: s, selectionEnd: e } = document.getElementById('editor');
  return value.slice(0, s) + (s === e ? '|' : `«${value.slice(s, e)}»`) + value.slice(e);
});

test('Enter continues a list item and ends an empty one', async () => {
  const cases = [
    ['bullet', '- a|', '- a\n- |'],
    ['star and plus keep their marker', '* a|\n', '* a\n* |\n'],
    ['number', '1. a|', '1. a\n2. |'],
    ['indented number with ")"', '  3) x|', '  3) x\n  4) |'],
    ['leading zeros are dropped', '009. a|', '009. a\n10. |'],
    ['done task gets an empty box', '- [x] a|', '- [x] a\n- [ ] |'],
    ['capital X task', '+ [X] done|', '+ [X] done\n+ [ ] |'],
    ['text after the caret moves into the new item', 'x\n- it|em', 'x\n- it\n- |em'],
    ['empty bullet ends the list', '- a\n- |', '- a\n|'],
    ['empty indented number', '  7. |', '|'],
    ['empty task item', '- a\n  - [ ] |tail', '- a\n|tail'],
    ['not a list', 'plain|', 'plain\n|'],
    ['marker without white space', '-a|', '-a\n|'],
    ['ten digits are no marker', '1234567890. a|', '1234567890. a\n|'],
    ['box without white space after it is item text', '- [ ]|', '- [ ]\n- |'],
  ];
  for (const [name, before, expected] of cases) {
    await load(before);
    await opened.page.keyboard.press('Enter');
    assert.equal(await shown(), expected, name);
  }
});

test('Shift+Enter, Ctrl+Enter and Enter over a selection stay plain line breaks', async () => {
  for (const [keys, before, expected] of [
    ['Shift+Enter', '- a|', '- a\n|'],
    ['Enter', '- «ab»', '- \n|'],
  ]) {
    await load(before);
    await opened.page.keyboard.press(keys);
    assert.equal(await shown(), expected, keys);
  }
  // Ctrl+Enter inserts nothing in a text field; it must not continue the list either.
  await load('- a|');
  await opened.page.keyboard.press('Control+Enter');
  assert.equal(await shown(), '- a|');
});

test('a list edit is one undo step and marks the document unsaved', async () => {
  await load('1. a|');
  await opened.page.keyboard.press('Enter');
  assert.equal(await opened.page.evaluate(() => state.dirty), true);
  await opened.page.keyboard.press('Control+Z');
  assert.equal(await shown(), '1. a|');
  assert.equal(await opened.page.evaluate(() => state.dirty), false);

  await load('- a\n- |');
  await opened.page.keyboard.press('Enter');
  await opened.page.keyboard.press('Control+Z');
  assert.equal(await shown(), '- a\n«- »');
});

test('Tab inserts two spaces in place of the selection and keeps the focus', async () => {
  for (const [keys, before, expected] of [
    ['Tab', 'ab|cd', 'ab  |cd'],
    ['Tab', 'a«bc»d', 'a  |d'],
    ['Shift+Tab', 'x|', 'x  |'],
  ]) {
    await load(before);
    await opened.page.keyboard.press(keys);
    assert.equal(await shown(), expected, `${keys} on ${before}`);
    assert.equal(await opened.page.evaluate(() => document.activeElement.id), 'editor');
  }
});

test('keys of an input method that is composing are left alone', async () => {
  await load('- a|');
  const outcome = await opened.page.evaluate(() => {
    const ed = document.getElementById('editor');
    return [
      { key: 'Enter', isComposing: true },
      { key: 'Tab', isComposing: true },
      { key: 'Enter', keyCode: 229 },
    ].map((init) => {
      const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      ed.dispatchEvent(e);
      return e.defaultPrevented;
    });
  });
  assert.deepEqual(outcome, [false, false, false]);
  assert.equal(await shown(), '- a|');
});

test('Escape in the editor closes the find bar and otherwise does nothing', async () => {
  await load('abc|');
  await opened.page.evaluate(() => { openFind(); document.getElementById('editor').focus(); });
  await opened.page.keyboard.press('Escape');
  assert.deepEqual(await opened.page.evaluate(() => [document.getElementById('findbar').hidden, document.activeElement.id]),
    [true, 'editor']);
  await opened.page.keyboard.press('Escape');
  assert.equal(await shown(), 'abc|');
});

test('the undo keys take back one edit each, also while the focus is outside any text field', async () => {
  await load('|');
  await opened.page.keyboard.type('one');
  await opened.page.keyboard.press('Tab');
  await opened.page.keyboard.press('Control+Z');
  assert.equal(await shown(), 'one|');
  await opened.page.evaluate(() => document.getElementById('btn-save').focus());
  for (const [keys, expected] of [['Control+Y', 'one  |'], ['Control+Z', 'one|'], ['Control+Shift+Z', 'one  |']]) {
    await opened.page.keyboard.press(keys);
    assert.equal(await shown(), expected, keys);
  }
});
