// Documents in real windows: a launch file edited and saved with its line
// endings, a later launch handing over a file, the launch-file edge cases, keys and
// clicks while a long file's first screen stands in, and closing a window with and
// without unsaved text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, sleep, windowsTitled, startEditing } = require('./program');

const TITLE = (name, dirty = false) => `${dirty ? '● ' : ''}${name} — Norvane Markdown`;

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

// The page's view of its documents.
function documents(program) {
  return program.eval(`return {
    path: state.path, text: editorEl.value, dirty: state.dirty,
    files: state.tabs.filter((t) => t.path).map((t) => t.name),
    questions: [...document.querySelectorAll('.modal-overlay .modal-message')].map((m) => m.textContent),
  }`);
}

// Waits until the page has started (its first document is loaded).
function started(program) {
  return until('the page to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0'));
}

// Clicks, as a user does, at the centre of the element that the page script `locate` returns.
async function clickOn(program, windowId, locate) {
  const box = await program.eval(`const el = (${locate})(); const r = el.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  xdotool('mousemove', '--window', windowId, box.x, box.y, 'click', '1');
}

const questionButton = (label) => `() => [...document.querySelectorAll('.modal-overlay:last-of-type button')].find((b) => b.textContent === ${JSON.stringify(label)})`;

test('a launch file with CR LF endings is edited, saved with its endings kept, and title and preview follow', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'notes.md');
  fs.writeFileSync(file, '# 标题\r\n\r\n第一段\r\n');
  const program = await Program.start({ home, args: [file] });
  t.after(() => program.stop());

  const [id] = await until('the window titled with the file', () => windowsTitled(TITLE('notes.md')).length === 1 && windowsTitled(TITLE('notes.md')));
  assert.deepEqual(await documents(program), { path: file, text: '# 标题\n\n第一段\n', dirty: false, files: ['notes.md'], questions: [] });
  assert.equal(await program.eval("return document.querySelector('#preview h1').textContent"), '标题');
  // The page knew at start-up that the file was coming, which, and what it holds, and never showed the welcome text.
  assert.deepEqual(await program.eval('return [hostApi.startup, state.tabs.some((t) => t.isWelcome)]'), [{ launchFile: true, launchPath: file,
    launchRecord: { ok: true, path: file, name: 'notes.md', text: '# 标题\n\n第一段\n', eol: '\r\n' } }, false]);

  xdotool('windowfocus', '--sync', id);
  await clickOn(program, id, "() => document.getElementById('editor')");
  xdotool('key', '--window', id, 'ctrl+End');
  xdotool('type', '--delay', 30, 'more text');
  xdotool('key', 'Return');
  xdotool('type', '--delay', 30, '**bold**');
  await until('the unsaved title', () => windowsTitled(TITLE('notes.md', true)).length === 1);
  await until('the preview of the typed text', async () =>
    (await program.eval("return document.querySelector('#preview strong')?.textContent")) === 'bold');
  assert.equal(await program.eval("return document.getElementById('st-dirty').hidden"), false);

  xdotool('key', 'ctrl+s');
  await until('the saved title', () => windowsTitled(TITLE('notes.md')).length === 1);
  assert.equal(fs.readFileSync(file, 'utf8'), '# 标题\r\n\r\n第一段\r\nmore text\r\n**bold**');
  assert.equal((await documents(program)).dirty, false);
});

test('a launch file whose text could end a script literal reaches the editor as it is', async (t) => {
  const text = '# a\u2028b\u2029c\n</script><!-- */ "\\" \'`${x}` \0 \ud83d\ude00\n';
  const { program } = await startEditing(t, 'awkward.md', text);
  assert.deepEqual(await program.eval('return [hostApi.startup.launchRecord.text, editorView.value, state.tabs.length]'), [text, text, 1]);
});

test('a file that starts with a byte-order mark keeps it when an edit is saved', async (t) => {
  const { program, file } = await startEditing(t, 'marked.md', '\ufeff# 标题\r\n');
  assert.equal((await documents(program)).text, '# 标题\n');
  xdotool('type', '--delay', 30, 'word');
  await until('the unsaved title', () => windowsTitled(TITLE('marked.md', true)).length === 1);
  xdotool('key', 'ctrl+s');
  await until('the saved title', () => windowsTitled(TITLE('marked.md')).length === 1);
  assert.deepEqual(fs.readFileSync(file), Buffer.from('\ufeff# 标题\r\nword'));
});

test('a long launch file: after its first screen the editor holds the whole text, has the keys and the caret at its start', async () => {
  // Long enough for a first screen: short enough for the text area (55,409 characters), and
  // long enough for the long-document editor.
  const lines = (n) => Array.from({ length: n }, (_, i) => (i % 50 === 0 ? `# 第 ${i} 节` : `第 ${i} 行 some text`)).join('\n');
  for (const [name, text, large] of [['long.md', lines(3000), false], ['longer.md', lines(5000), true]]) {
    const home = makeHome();
    const file = path.join(home, name);
    fs.writeFileSync(file, text);
    const program = await Program.start({ home, args: [file] });
    try {
      const [id] = await until('the window titled with the file', () => windowsTitled(TITLE(name)).length === 1 && windowsTitled(TITLE(name)));
      await until('the editor with the focus', () => program.eval('return editorView.hasFocus() && editorView.getBoundingClientRect().height > 0'));
      assert.deepEqual(await program.eval(`const copy = document.getElementById('editor-first-screen');
        return [editorView.large, editorView.selectionStart, editorView.selectionEnd, copy.hidden, copy.textContent]`), [large, 0, 0, true, '']);
      xdotool('windowfocus', '--sync', id);
      xdotool('type', '--delay', 30, 'ab');
      await until('the typed keys', async () => (await program.eval('return editorView.value')) === `ab${text}`);
    } finally {
      await program.stop();
    }
  }
});

test('a long file opened in a running window: keys and a click during its first screen, and keys while the long-document editor builds its lines, land in the editor as they would have', async () => {
  // Long enough for a first screen: short enough for the text area, and long enough for the
  // long-document editor, which is made and takes the text only after that screen.
  for (const [lines, large] of [[3000, false], [5000, true]]) {
    const home = makeHome();
    const short = path.join(home, 'short.md');
    fs.writeFileSync(short, '# 短文件');
    const long = (tag) => Array.from({ length: lines }, (_, i) => `${tag} ${i} 行 some text`).join('\n');
    for (const name of ['a', 'b', 'c']) fs.writeFileSync(path.join(home, `${name}.md`), long(name));
    const program = await Program.start({ home, args: [short] });
    try {
      const [id] = await until('the window titled with the file', () => windowsTitled(TITLE('short.md')).length === 1 && windowsTitled(TITLE('short.md')));
      await clickOn(program, id, "() => document.getElementById('editor')");
      await until('the text area with the focus', () => program.eval("return document.activeElement.id === 'editor'"));
      // Opens a file and keeps its first screen up (its frame would end it) until a key or click comes.
      const openHeld = (name) => program.eval(`await doOpenPath(${JSON.stringify(path.join(home, name))});
        firstScreen.hold = null;
        return [firstScreenHeld(), getComputedStyle(editorEl).display === 'none', editorView.pending !== null]`);

      assert.deepEqual(await openHeld('a.md'), [true, true, large]);
      xdotool('windowfocus', '--sync', id);
      // The long-document editor moves and deletes itself: the first key is one of those.
      const keys = large ? ['Delete', 'x', 'y'] : ['x', 'y'];
      for (const key of keys) xdotool('key', '--delay', 30, key);
      const typed = large ? `xy${long('a').slice(1)}` : `xy${long('a')}`;
      await until('the typed keys at the start', async () => (await program.eval('return editorView.value')) === typed);
      assert.deepEqual(await program.eval('return [editorView.hasFocus(), editorView.large, editorView.selectionStart, firstScreenHeld()]'),
        [true, large, 2, false]);

      // A click on the copy's third line puts the caret where a click on the editor itself puts it.
      assert.deepEqual(await openHeld('b.md'), [true, true, large]);
      // The left part of the fifth character of the third line: the caret goes before that character.
      const point = await program.eval(`const text = document.getElementById('editor-first-screen').firstChild;
        const at = text.data.indexOf('b 2') + 4;
        const range = document.createRange();
        range.setStart(text, at);
        range.setEnd(text, at + 1);
        const r = range.getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 4), y: Math.round(r.top + r.height / 2), at };`);
      xdotool('mousemove', '--window', id, point.x, point.y, 'click', '1');
      await until('the editor back', () => program.eval('return !firstScreenHeld() && editorView.hasFocus()'));
      const onCopy = await program.eval('return editorView.selectionStart');
      await program.eval('editorView.setSelectionRange(0, 0)');
      await sleep(1000); // not a double click
      xdotool('mousemove', '--window', id, point.x, point.y, 'click', '1');
      await until('the caret placed by the click', () => program.eval('return editorView.selectionStart > 0'));
      const onEditor = await program.eval('return editorView.selectionStart');
      assert.deepEqual([onCopy, onEditor], [point.at, point.at]);
      if (!large) continue;

      // The long-document editor builds the lines in parts of a few lines, one part per task: keys
      // that come meanwhile take the whole text at once and act on it; opening it stays no undo step.
      const midway = await program.eval(`editorView.partChars = 200;
        editorView.partMs = 0;
        const take = editorView.takePending;
        window.takenMidway = null;
        editorView.takePending = function takeAndNote() {
          if (this.pending !== null && window.takenMidway === null) window.takenMidway = Boolean(this.building) && this.building.at < this.pending.length;
          return take.call(this);
        };
        await doOpenPath(${JSON.stringify(path.join(home, 'c.md'))});
        while (firstScreenHeld() && !editorView.building) await new Promise((resolve) => setTimeout(resolve, 0));
        return firstScreenHeld();`);
      assert.equal(midway, true);
      for (const key of ['Delete', 'x', 'y']) xdotool('key', '--delay', 30, key);
      await until('the keys typed during the build', async () => (await program.eval('return editorView.value')) === `xy${long('c').slice(1)}`);
      const undone = await program.eval(`const seen = [window.takenMidway, state.dirty];
        while (editorView.cm.historySize().undo > 0) runEditorCommand('undo');
        return [...seen, editorView.value === editorView.cm.getValue(), editorView.value.length, state.dirty];`);
      assert.deepEqual(undone, [true, true, true, long('c').length, false]);
    } finally {
      await program.stop();
    }
  }
});

test('a later launch with a file opens it in window "main" only, and ends', async (t) => {
  const home = makeHome();
  const first = path.join(home, 'first.md');
  const second = path.join(home, 'second.md');
  fs.writeFileSync(first, 'one\n');
  fs.writeFileSync(second, '# two\n');
  const program = await Program.start({ home, args: [first] });
  t.after(() => program.stop());
  await until('the launch file', async () => (await documents(program)).path === first);
  assert.equal((await program.control.openWindow('win-1')).ok, true);
  await program.waitForPage('win-1');
  await until('the second window to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0', 'win-1'));

  assert.deepEqual(await program.launchAgain([second]), { code: 0, signal: null });
  await until('the handed-over file', async () => (await documents(program)).path === second);
  assert.deepEqual((await documents(program)).files, ['first.md', 'second.md']);
  await until('the title of the new file', () => windowsTitled(TITLE('second.md')).length === 1);
  // Every window hears of the file; only "main" opens it.
  await sleep(300);
  assert.deepEqual(await program.eval('return state.tabs.filter((t) => t.path).length', 'win-1'), 0);
  assert.deepEqual(await program.control.windows(), ['main', 'win-1']);
});

test('a later launch names a relative path: the file below its own folder opens, not the one below the first', async (t) => {
  const home = makeHome();
  const [one, two] = ['one', 'two'].map((d) => path.join(home, d));
  for (const folder of [one, two]) {
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'a.md'), `# from ${path.basename(folder)}\n`);
  }
  const program = await Program.start({ home, args: ['a.md'], cwd: one });
  t.after(() => program.stop());
  await until('the launch file', async () => (await documents(program)).text === '# from one\n');

  assert.deepEqual(await program.launchAgain(['a.md'], two), { code: 0, signal: null });
  await until('the second folder\'s file', async () => (await documents(program)).text === '# from two\n');
  assert.equal((await documents(program)).path, path.join(two, 'a.md'));
  assert.equal((await documents(program)).files.length, 2);
});

test('launch-file edge cases: the first existing file wins, a folder opens nothing, a reload announces nothing', async (t) => {
  const home = makeHome();
  const a = path.join(home, 'a.md');
  const b = path.join(home, 'b.md');
  fs.writeFileSync(a, 'A');
  fs.writeFileSync(b, 'B');
  fs.mkdirSync(path.join(home, 'folder.md'));
  const CASES = [
    // [arguments, the file opened, or null]
    [[a, b], a],
    [[path.join(home, 'missing.md'), b], b],
    [['-flag.md', a], a],
    [[path.join(home, 'folder.md')], null],
  ];
  for (const [args, opened] of CASES) {
    const program = await Program.start({ home, args });
    try {
      await started(program);
      if (opened) {
        await until(`${opened} to open`, async () => (await documents(program)).path === opened);
        assert.deepEqual((await documents(program)).files, [path.basename(opened)], `one file for ${args}`);
        // The page starts afresh on a reload; the file is not announced a second time.
        await program.eval('location.reload()').catch(() => {});
        await program.waitForPage('main');
        await started(program);
        // Nor is it in the start-up facts any more: they are those of now.
        assert.deepEqual(await program.eval('return hostApi.startup'), { launchFile: false });
      }
      await sleep(600);
      const docs = await documents(program);
      assert.equal(docs.path, null, `nothing open for ${args}`);
      assert.deepEqual(docs.files, []);
    } finally {
      await program.stop();
    }
  }
  t.diagnostic('each case is a fresh start of the program');
});

async function unsavedDraft(t) {
  const { program, file, id } = await startEditing(t, 'draft.md', 'draft\n');
  xdotool('type', '--delay', 30, 'unsaved');
  await until('the unsaved mark', async () => (await documents(program)).dirty);
  return { program, file, id };
}

async function askToClose(program) {
  await program.control.requestClose('main');
  await until('the close question', async () => (await documents(program)).questions.length === 1);
  assert.deepEqual((await documents(program)).questions, ['「draft.md」还有未保存的修改']);
}

test('closing with unsaved text asks; "取消" keeps the window and its text, "保存" writes the file', async (t) => {
  const { program, file, id } = await unsavedDraft(t);
  await askToClose(program);
  await clickOn(program, id, questionButton('取消'));
  await until('the question to go', async () => (await documents(program)).questions.length === 0);
  // A later call from the page reaches the host after anything the button had sent.
  assert.equal(await program.eval("return await hostApi.invoke('get_window_count', {})"), 1);
  assert.deepEqual(await program.control.windows(), ['main']);
  assert.equal(fs.readFileSync(file, 'utf8'), 'draft\n');
  assert.equal((await documents(program)).text, 'draft\nunsaved');

  await askToClose(program);
  await clickOn(program, id, questionButton('保存'));
  await until('the file to be written', () => fs.readFileSync(file, 'utf8') === 'draft\nunsaved');
});

test('"保存" in the close question saves and then closes the last window: the process ends with 0', async (t) => {
  const { program, file, id } = await unsavedDraft(t);
  await askToClose(program);
  await clickOn(program, id, questionButton('保存'));
  const exit = await Promise.race([program.exited, sleep(10000).then(() => 'still running')]);
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.equal(fs.readFileSync(file, 'utf8'), 'draft\nunsaved');
});

test('closing the last window with nothing unsaved ends the process with status 0, without a question', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await started(program);
  await program.control.requestClose('main');
  const exit = await Promise.race([program.exited, sleep(10000).then(() => 'still running')]);
  assert.deepEqual(exit, { code: 0, signal: null });
});

// The notice at the bottom of the window, as long as it is shown.
const notice = (program) => program.eval("const t = document.getElementById('toast'); return t.hidden ? null : t.textContent");

test('a file that is not UTF-8 says so when opened and is overwritten only after a question', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'gbk.txt');
  const gbk = Buffer.from([0xd6, 0xd0, 0xce, 0xc4, 0x0a]); // "中文" and a line break in GBK
  fs.writeFileSync(file, gbk);
  const program = await Program.start({ home, args: [file] });
  t.after(() => program.stop());
  const [id] = await until('the window', () => windowsTitled(TITLE('gbk.txt')).length === 1 && windowsTitled(TITLE('gbk.txt')));
  assert.equal(await until('the notice', () => notice(program)), '此文件不是 UTF-8 编码，无法识别的字符已替换为 �');

  xdotool('windowfocus', '--sync', id);
  await clickOn(program, id, "() => document.getElementById('editor')");
  xdotool('key', '--window', id, 'ctrl+End');
  xdotool('type', '--delay', 30, 'x');
  await until('the unsaved mark', async () => (await documents(program)).dirty);
  xdotool('key', 'ctrl+s');
  await until('the question', async () => (await documents(program)).questions.includes('此文件不是 UTF-8 编码'));
  await clickOn(program, id, questionButton('取消'));
  await until('the question to go', async () => (await documents(program)).questions.length === 0);
  assert.deepEqual(fs.readFileSync(file), gbk, 'cancelled: the bytes are untouched');

  xdotool('key', 'ctrl+s');
  await until('the question again', async () => (await documents(program)).questions.length === 1);
  await clickOn(program, id, questionButton('覆盖保存'));
  await until('the saved title', () => windowsTitled(TITLE('gbk.txt')).length === 1);
  assert.equal(fs.readFileSync(file, 'utf8'), '\uFFFD\uFFFD\uFFFD\uFFFD\nx');
});

test('a failed open and a failed save say why in a notice, and the text stays', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'note.md');
  const huge = path.join(home, 'huge.md');
  fs.writeFileSync(file, 'note\n');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 300 * 1024 * 1024); // sparse: costs no disk
  const program = await Program.start({ home, args: [file] });
  t.after(() => program.stop());
  const [id] = await until('the window', () => windowsTitled(TITLE('note.md')).length === 1 && windowsTitled(TITLE('note.md')));

  assert.deepEqual(await program.launchAgain([huge]), { code: 0, signal: null });
  const failureNotice = (action) => until(`the ${action} failure`, async () => {
    const shown = await notice(program);
    return shown && shown.startsWith(action) && shown;
  });
  assert.equal(await failureNotice('打开失败'), '打开失败：文件过大（超过 16 MiB），无法打开');

  // The file turns into a folder behind the editor's back: the save cannot go there.
  xdotool('windowfocus', '--sync', id);
  await clickOn(program, id, "() => document.getElementById('editor')");
  xdotool('key', '--window', id, 'ctrl+End');
  xdotool('type', '--delay', 30, 'kept');
  await until('the unsaved mark', async () => (await documents(program)).dirty);
  fs.rmSync(file);
  fs.mkdirSync(file);
  xdotool('key', 'ctrl+s');
  assert.equal(await failureNotice('保存失败'), '保存失败：Is a directory (os error 21)');
  const docs = await documents(program);
  assert.equal(docs.dirty, true);
  assert.equal(docs.text, 'note\nkept');
});

test('a close request the moment the window maps, before its page listens, still closes it', async (t) => {
  const closer = spawn('/usr/bin/python3', [path.join(__dirname, 'stand-ins', 'close_on_map.py'), TITLE('未命名')],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => { if (closer.exitCode === null) closer.kill(); });
  let printed = '';
  closer.stdout.on('data', (d) => { printed += d; });
  await until('the closer', () => printed.includes('ready'));

  const program = await Program.start({ untilPage: false });
  t.after(() => program.stop());
  await until('the close request', () => printed.includes('sent'));
  // The page starts slowly on a busy machine; the request must wait for it, not be lost.
  const exit = await Promise.race([program.exited, sleep(30000).then(() => 'still running')]);
  assert.deepEqual(exit, { code: 0, signal: null });
});
