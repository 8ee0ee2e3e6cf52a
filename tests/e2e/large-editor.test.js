// The long-document editor in the real engine, with real keys: typing and saving byte for byte
// (CR LF kept), undo and redo keys, Tab and list continuation, selecting with the keyboard,
// copy, cut and paste through the system clipboard (keys and the editor menu), an input
// method's composition, and the keyboard focus coming back after the find bar.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { execFileSync, spawn } = require('node:child_process');
const { until, sleep, windowsTitled, startEditing } = require('./program');

const TITLE = (name, dirty = false) => `${dirty ? '● ' : ''}${name} — Norvane Markdown`;
const KEY_MS = 150;

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
const clipboard = () => execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 10000 });

// About 140,000 characters in CR LF lines, CJK among them; it ends in a list item.
const LINES = Array.from({ length: 4000 }, (_, i) => (i % 40 === 0 ? `## 第 ${i} 节` : `第 ${i} 行 some text 文档`));
const FILE_TEXT = `${LINES.join('\r\n')}\r\n- item`;
const TEXT = FILE_TEXT.replace(/\r\n/g, '\n');

// The view's last 24 characters once `suffix` follows the document's text.
const ends = (suffix) => (TEXT + suffix).slice(-24);

const view = (program) => program.eval(`return {
  large: editorView.large, tail: editorView.value.slice(-24), length: editorView.value.length,
  selection: [editorView.selectionStart, editorView.selectionEnd], dirty: state.dirty,
  focus: editorView.hasFocus(),
}`);

// Presses keys and waits until `probe` of the view gives `expected`.
async function pressThen(program, keys, probe, expected) {
  for (const key of [].concat(keys)) xdotool('key', key);
  let seen;
  try {
    await until(`${keys} to give ${JSON.stringify(expected)}`, async () => {
      seen = probe(await view(program));
      return JSON.stringify(seen) === JSON.stringify(expected);
    }, 10000);
  } catch {
    assert.deepEqual(seen, expected, String(keys));
  }
  await sleep(KEY_MS);
}

test('a long document in the real engine: typing, saving, undo, keys, selection, clipboard, composition and focus', async (t) => {
  const { program, file, id } = await startEditing(t, 'long.md', FILE_TEXT);
  const tail = (v) => v.tail;
  let seen = await view(program);
  assert.deepEqual([seen.large, seen.length, seen.focus], [true, TEXT.length, true]);

  await t.test('typing lands at the caret, and a save writes the text back byte for byte with its CR LF', async () => {
    xdotool('type', '--delay', 30, ' one');
    await until('the typed text', async () => (await view(program)).tail.endsWith('- item one'));
    await until('the unsaved title', () => windowsTitled(TITLE('long.md', true)).length === 1);
    xdotool('key', 'ctrl+s');
    await until('the saved title', () => windowsTitled(TITLE('long.md')).length === 1);
    assert.deepEqual(fs.readFileSync(file), Buffer.from(`${FILE_TEXT} one`));
  });

  await t.test('Enter continues the list, Tab indents, and the undo keys take each edit back and forth', async () => {
    await pressThen(program, 'Return', tail, ends(' one\n- '));
    await pressThen(program, 'Tab', tail, ends(' one\n-   '));
    await pressThen(program, 'ctrl+z', tail, ends(' one\n- '));
    await pressThen(program, 'ctrl+z', (v) => [v.tail, v.dirty], [ends(' one'), false]);
    await pressThen(program, 'ctrl+y', tail, ends(' one\n- '));
    await pressThen(program, 'ctrl+shift+z', tail, ends(' one\n-   '));
    await pressThen(program, ['BackSpace', 'BackSpace', 'BackSpace', 'BackSpace', 'BackSpace'], (v) => [v.tail, v.dirty],
      [ends(' one'), false]);
  });

  await t.test('keyboard selection, then copy, cut and paste through the system clipboard', async () => {
    const end = TEXT.length + 4;
    await pressThen(program, ['shift+Left', 'shift+Left', 'shift+Left'], (v) => v.selection, [end - 3, end]);
    xdotool('key', 'ctrl+c');
    await until('the copied text on the clipboard', () => clipboard() === 'one');
    await pressThen(program, 'ctrl+x', (v) => [v.tail, v.selection], [ends(' '), [end - 3, end - 3]]);
    assert.equal(clipboard(), 'one');
    await pressThen(program, 'ctrl+v', tail, ends(' one'));
    await pressThen(program, 'ctrl+a', (v) => v.selection, [0, end]);
    await pressThen(program, 'ctrl+End', (v) => v.selection, [end, end]);
  });

  await t.test('the editor menu cuts the selection to the system clipboard', async () => {
    const end = TEXT.length + 4;
    await pressThen(program, ['shift+Left', 'shift+Left', 'shift+Left'], (v) => v.selection, [end - 3, end]);
    const at = await program.eval(`const c = editorView.cm.cursorCoords(editorView.cm.getCursor('from'), 'window');
      return { x: Math.round(c.left + 8), y: Math.round((c.top + c.bottom) / 2) };`);
    xdotool('mousemove', '--window', id, at.x, at.y, 'click', '3');
    await until('the editor menu', () => program.eval('return isMenuShown()'));
    const item = await program.eval(`const row = [...document.querySelectorAll('#ctxmenu .ctx-item')]
        .find((r) => r.querySelector('.ctx-label').textContent === '剪切');
      const r = row.getBoundingClientRect();
      return { x: Math.round(r.left + 10), y: Math.round(r.top + r.height / 2) };`);
    xdotool('mousemove', '--window', id, item.x, item.y, 'click', '1');
    await until('the cut text gone', async () => (await view(program)).tail === ends(' '));
    await until('the cut text on the clipboard', () => clipboard() === 'one');
    await pressThen(program, 'ctrl+v', tail, ends(' one'));
  });

  await t.test('text another program put on the clipboard pastes with Ctrl+V', async () => {
    const xclip = spawn('xclip', ['-i', '-quiet', '-selection', 'clipboard'], { stdio: ['pipe', 'ignore', 'ignore'] });
    t.after(() => { if (xclip.exitCode === null) xclip.kill(); });
    xclip.stdin.end('粘贴');
    await until('the clipboard taken', () => clipboard() === '粘贴');
    await pressThen(program, 'ctrl+v', tail, ends(' one粘贴'));
  });

  await t.test('an input method composes in place and commits its character', async () => {
    // GTK's own input method: Ctrl+Shift+U, hexadecimal digits, then space.
    xdotool('key', 'ctrl+shift+u');
    for (const key of ['4', 'e', '2', 'd']) xdotool('key', key);
    await sleep(300);
    xdotool('key', 'space');
    await until('the composed character', async () => (await view(program)).tail.endsWith('one粘贴中'));
    await pressThen(program, 'ctrl+z', tail, ends(' one粘贴'));
  });

  await t.test('after the find bar the keys come back to the editor', async () => {
    xdotool('key', 'ctrl+f');
    await until('the find field with the keys', () => program.eval("return document.activeElement.id === 'find-input'"));
    xdotool('type', '--delay', 30, '文档');
    await until('the occurrences counted', () => program.eval("return document.getElementById('find-count').textContent === '1 / 3900'"));
    xdotool('key', 'Escape');
    await until('the editor with the keys', async () => (await view(program)).focus);
    // The first occurrence stays selected: a key typed replaces it.
    xdotool('type', '--delay', 30, 'z');
    await until('the key typed over the found occurrence', async () => program.eval(
      "return editorView.value.split('\\n')[1] === '第 1 行 some text z'"));
  });
});

// Three characters short of the threshold, in CR LF lines, long wrapped ones among them.
const SHORT_LINES = Array.from({ length: 1200 }, (_, i) => (i % 10 ? `第 ${i} 行 text` : `${i} ${'word '.repeat(80)}`)).join('\n');
const NEARLY = `${SHORT_LINES}\n${'y'.repeat(65536 - 3 - SHORT_LINES.length - 1)}`;

test('a document that typing, a paste or a composition takes to the threshold moves to the long-document editor in the real engine', async (t) => {
  const { program } = await startEditing(t, 'grow.md', NEARLY.replace(/\n/g, '\r\n'));
  // The file's text loaded afresh (clean), the caret at its end; loading puts the panes at the top
  // again in the next frame, so that frame is waited for.
  const load = () => program.eval(`setEditorText(${JSON.stringify(NEARLY)}, '\\r\\n'); setDirty(false);
    editorView.focus(); editorView.setSelectionRange(${NEARLY.length}, ${NEARLY.length});
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return editorView.large;`);
  const grown = (suffix) => ({ large: true, tail: (NEARLY + suffix).slice(-24), length: NEARLY.length + suffix.length, focus: true });
  const probe = (v) => ({ large: v.large, tail: v.tail, length: v.length, focus: v.focus });

  await t.test('keys typed across it land in order, and the undo keys go back to where the move happened', async () => {
    assert.equal(await load(), false);
    xdotool('type', '--delay', 20, 'abcdefgh');
    await until('the typed text', async () => (await view(program)).length === NEARLY.length + 8, 10000);
    assert.deepEqual(probe(await view(program)), grown('abcdefgh'));
    await pressThen(program, ['ctrl+z', 'ctrl+z', 'ctrl+z', 'ctrl+z', 'ctrl+z', 'ctrl+z'], probe, grown('ab'));
    await pressThen(program, 'ctrl+y', (v) => v.large && v.tail.endsWith('abc'), true);
  });

  await t.test('the view keeps the lines it showed, the caret where it was on screen', async () => {
    assert.equal(await load(), false);
    const caretY = await program.eval(`const p = editorView.value.indexOf('第 801 行');
      editorView.setSelectionRange(p, p);
      editorEl.scrollTop = editorLineTop(p, 0) - 200;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return editorLineTop(p, 0) - editorEl.scrollTop;`);
    xdotool('type', '--delay', 20, 'abc');
    await until('the typed text', async () => (await view(program)).length === NEARLY.length + 3, 10000);
    const moved = await program.eval(`const cm = editorView.cm;
      return [editorView.large, cm.cursorCoords(null, 'local').top - editorView.scrollTop - parseFloat(getComputedStyle(editorEl).paddingTop)];`);
    assert.equal(moved[0], true);
    assert.ok(Math.abs(moved[1] - caretY) <= 3, `caret ${moved[1]} px below the top, ${caretY} px before`);
  });

  await t.test('a paste from the system clipboard moves it with the pasted text as one undo step', async () => {
    assert.equal(await load(), false);
    const xclip = spawn('xclip', ['-i', '-quiet', '-selection', 'clipboard'], { stdio: ['pipe', 'ignore', 'ignore'] });
    t.after(() => { if (xclip.exitCode === null) xclip.kill(); });
    xclip.stdin.end('粘贴\n的文字');
    await until('the clipboard taken', () => clipboard() === '粘贴\n的文字');
    await pressThen(program, 'ctrl+v', probe, grown('粘贴\n的文字'));
    await pressThen(program, 'ctrl+z', (v) => [v.large, v.length, v.dirty], [true, NEARLY.length, false]);
  });

  await t.test('an input method composing across it moves once the composition is committed', async () => {
    assert.equal(await load(), false);
    // The composition shows its keys in the field meanwhile, beyond the threshold; its commit reaches it.
    xdotool('type', '--delay', 20, 'ab');
    xdotool('key', 'ctrl+shift+u');
    for (const key of ['4', 'e', '2', 'd']) xdotool('key', key);
    await sleep(300);
    assert.equal((await view(program)).large, false);
    xdotool('key', 'space');
    await until('the composed character', async () => (await view(program)).tail.endsWith('ab中'));
    assert.deepEqual(probe(await view(program)), grown('ab中'));
    xdotool('type', '--delay', 20, 'z');
    await pressThen(program, ['ctrl+z', 'ctrl+z'], probe, grown('ab'));
  });
});
