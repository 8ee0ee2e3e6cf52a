// The workspace's file operations: open, save and save as (with their races),
// new, reveal, copy all, and the page commands that hand files to the page.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openWorkspace, typeInEditor, questions, answer, unsavedMarks, tabLabels, recordToasts, toasts, nextFrames, settle } = require('./harness');

const session = useBrowser();

async function withWorkspace(options, fn) {
  const opened = await openWorkspace(session.browser, options);
  try {
    await recordToasts(opened.page);
    return await fn(opened);
  } finally {
    await opened.context.close();
  }
}

const CLEAN = { badge: false, tab: false, title: false };
const UNSAVED = { badge: true, tab: true, title: true };

async function openFile(page, path) {
  await page.evaluate((p) => doOpenPath(p), path);
  await page.waitForFunction((p) => state.path === p, path);
  await nextFrames(page);
}

async function typeAtEnd(page, text) {
  await nextFrames(page);
  await page.evaluate(() => editorEl.setSelectionRange(editorEl.value.length, editorEl.value.length));
  await typeInEditor(page, text);
}

test('saving a CR LF file sends the text, the flag, its ending and its path, and writes CR LF', async () => {
  await withWorkspace({ host: { files: { '/d/crlf.md': '# 标题\r\n\r\n正文\r\n' } } }, async ({ page, host }) => {
    await openFile(page, '/d/crlf.md');
    await typeAtEnd(page, '再一行');
    const result = await page.evaluate(() => doSave(false));
    assert.deepEqual(result, { ok: true, path: '/d/crlf.md', name: 'crlf.md', text: '', eol: '\r\n' });
    assert.deepEqual((await host.calls('save_file')).map((c) => c.args), [
      { content: '# 标题\n\n正文\n再一行', saveAs: false, eol: '\r\n', currentPath: '/d/crlf.md' },
    ]);
    assert.equal(await host.readFile('/d/crlf.md'), '# 标题\r\n\r\n正文\r\n再一行');
    assert.deepEqual(await unsavedMarks(page), CLEAN);
    assert.equal(await host.title(), 'crlf.md — Norvane Markdown');
    assert.deepEqual(await toasts(page), ['已打开 crlf.md', '已保存']);
  });
});

test('a file with a byte-order mark keeps it through saves, save as and tab switches; others get none', async () => {
  const host = { files: { '/d/bom.md': '\uFEFF# 标\r\n', '/d/plain.md': 'p' }, dialogs: ['/e/copy.md'] };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await openFile(page, '/d/bom.md');
    await typeAtEnd(page, '1');
    await openFile(page, '/d/plain.md');
    await typeAtEnd(page, '2');
    await page.evaluate(() => doSave(false));
    await page.evaluate(() => activateTab(state.tabs.find((t) => t.path === '/d/bom.md')));
    await page.evaluate(() => doSave(false));
    await page.evaluate(() => doSave(true));
    assert.deepEqual((await fake.calls('save_file')).map((c) => [c.args.currentPath, c.args.saveAs, c.args.bom]), [
      ['/d/plain.md', false, undefined],
      ['/d/bom.md', false, true],
      ['/d/bom.md', true, true],
    ]);
    assert.equal(await fake.readFile('/d/plain.md'), 'p2');
    assert.equal(await fake.readFile('/d/bom.md'), '\uFEFF# 标\r\n1');
    assert.equal(await fake.readFile('/e/copy.md'), '\uFEFF# 标\r\n1');
    // A new document starts without one.
    await page.evaluate(() => doNew());
    await typeAtEnd(page, 'n');
    fake.queueDialog('/e/new.md');
    await page.evaluate(() => doSave(false));
    assert.equal(await fake.readFile('/e/new.md'), 'n');
  });
});

test('save as writes to the chosen file and moves the document, its tab and the title there', async () => {
  const host = { files: { '/d/a.md': 'A' }, dialogs: ['/e/copy.md'] };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await openFile(page, '/d/a.md');
    await typeAtEnd(page, '!');
    await page.evaluate(() => doSave(true));
    assert.deepEqual((await fake.calls('save_file'))[0].args, { content: 'A!', saveAs: true, eol: '\n', currentPath: '/d/a.md' });
    assert.equal(await fake.readFile('/e/copy.md'), 'A!');
    assert.equal(await fake.readFile('/d/a.md'), 'A');
    assert.deepEqual(await page.evaluate(() => [state.path, state.name, currentTab().path, currentTab().name, stFile.textContent]),
      ['/e/copy.md', 'copy.md', '/e/copy.md', 'copy.md', 'copy.md']);
    assert.equal(await fake.title(), 'copy.md — Norvane Markdown');
    assert.equal((await toasts(page)).at(-1), '已另存为 copy.md');
    assert.deepEqual(await tabLabels(page), [['copy.md', true, false]]);
  });
});

test('a dismissed dialog or a failed write leaves the document unsaved; only the failure says why', async () => {
  await withWorkspace({ host: { dirs: ['/d/folder.md'] } }, async ({ page, host }) => {
    await typeInEditor(page, '草稿');
    const dismissed = await page.evaluate(() => doSave(false));
    assert.deepEqual(dismissed, { ok: false, canceled: true });
    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    assert.equal(await page.evaluate(() => state.path), null);

    // A write that fails (the chosen target is a folder) is answered, not thrown.
    await host.queueDialog('/d/folder.md');
    const failed = await page.evaluate(() => doSave(true));
    assert.equal(failed.ok, false);
    assert.match(failed.error, /os error 5/);
    // The host refusing outright is handled the same way.
    await host.setFailure('save_file', 'invalid args `content` for command `save_file`: x');
    assert.equal((await page.evaluate(() => doSave(false))).ok, false);

    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    assert.equal(await host.title(), '● 未命名 — Norvane Markdown');
    assert.deepEqual(await toasts(page), [
      '保存失败：拒绝访问。 (os error 5)',
      '保存失败：invalid args `content` for command `save_file`: x',
    ]);
  });
});

test('an edit made while a save is under way leaves every mark unsaved after the answer', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': 'A' }, held: ['save_file'] } }, async ({ page, host }) => {
    await openFile(page, '/d/a.md');
    await typeAtEnd(page, '1');
    const saving = page.evaluate(() => doSave(false));
    await page.waitForFunction(() => window.__fakeHost.heldCount('save_file') === 1);
    await typeInEditor(page, '2');
    await host.release('save_file');
    assert.equal((await saving).ok, true);
    assert.equal(await host.readFile('/d/a.md'), 'A1');
    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    assert.equal(await host.title(), '● a.md — Norvane Markdown');
    // Deleting the late keystroke returns to the saved text: every mark clears together.
    await page.keyboard.press('Backspace');
    assert.deepEqual(await unsavedMarks(page), CLEAN);
  });
});

test('a save answer belongs to the tab that was saved, and one save runs at a time', async () => {
  const host = { files: { '/d/a.md': 'A', '/d/b.md': 'B' }, held: ['save_file'], dialogs: [] };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await openFile(page, '/d/a.md');
    await page.evaluate(() => doNew());
    await typeInEditor(page, '新文档');
    // Ctrl+S on the untitled tab opens the save dialog ...
    const saving = page.evaluate(() => doSave(false));
    await page.waitForFunction(() => window.__fakeHost.heldCount('save_file') === 1);
    // ... a second Ctrl+S meanwhile does not ask again ...
    assert.deepEqual(await page.evaluate(() => doSave(false)), { ok: false, canceled: true });
    assert.equal((await fake.calls('save_file')).length, 1);
    // ... and the user goes to the other tab before the dialog is answered.
    await page.click('#tabbar .tab:first-child');
    await fake.queueDialog('/d/new.md');
    await fake.release('save_file');
    assert.equal((await saving).ok, true);

    assert.deepEqual(await page.evaluate(() => state.tabs.map((t) => [t.path, t.name, t.dirty])),
      [['/d/a.md', 'a.md', false], ['/d/new.md', 'new.md', false]]);
    assert.deepEqual(await page.evaluate(() => [state.path, stFile.textContent]), ['/d/a.md', 'a.md']);
    assert.equal(await fake.title(), 'a.md — Norvane Markdown');
    assert.deepEqual(await tabLabels(page), [['a.md', true, false], ['new.md', false, false]]);

    // The current tab's next save still goes to its own file.
    await typeAtEnd(page, '+');
    await page.evaluate(() => doSave(false));
    assert.equal(await fake.readFile('/d/a.md'), 'A+');
    assert.equal(await fake.readFile('/d/new.md'), '新文档');
  });
});

test('opening shows the file; a dismissed dialog changes nothing and a failed read only says why', async () => {
  const host = { files: { '/d/a.md': '# A', '/d/b.txt': 'b' }, dirs: ['/d/sub'] };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await fake.queueDialog('/d/a.md');
    await page.evaluate(() => doOpen());
    assert.deepEqual(await tabLabels(page), [['a.md', true, false]], 'the blank placeholder gave way');
    assert.equal(await page.evaluate(() => previewEl.querySelector('h1').textContent), 'A');

    await page.evaluate(() => doOpen()); // dismissed
    await fake.queueDialog('/d/gone.md');
    await page.evaluate(() => doOpen()); // the file vanished
    for (const payload of ['/d/nothing.md', '/d/sub', '', 42]) {
      await page.evaluate((p) => handleCommand('dropped-path', p), payload);
    }
    await page.evaluate(() => handleCommand('something-else', '/d/b.txt'));
    assert.deepEqual(await tabLabels(page), [['a.md', true, false]]);
    // A dropped folder is no failure: it becomes the folder tree's root.
    assert.equal(await page.evaluate(() => state.dir), '/d/sub');
    assert.deepEqual(await toasts(page), [
      '已打开 a.md',
      '打开失败：系统找不到指定的文件。 (os error 2)',
      '打开失败：系统找不到指定的文件。 (os error 2)',
    ]);
  });
});

test('a launch file and a drop open through the page commands; a file already open keeps its edits', async () => {
  const host = { files: { '/d/a.md': 'A', '/d/b.md': 'B' } };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await fake.send('open-external', '/d/a.md');
    await page.waitForFunction(() => state.path === '/d/a.md');
    await typeAtEnd(page, ' edited');
    await fake.dragDrop({ type: 'drop', paths: ['/d/b.md', '/d/a.md'], position: { x: 10, y: 10 } });
    await page.waitForFunction(() => state.path === '/d/b.md');
    assert.deepEqual(await tabLabels(page), [['a.md', false, true], ['b.md', true, false]]);

    await fake.send('open-external', '/d/a.md');
    await page.waitForFunction(() => state.path === '/d/a.md');
    assert.equal(await page.evaluate(() => editorEl.value), 'A edited');
    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    assert.deepEqual(await toasts(page), ['已打开 a.md', '已打开 b.md', '已打开 a.md']);
  });
});

test('a window other than "main" leaves the launch file to "main"', async () => {
  await withWorkspace({ host: { label: 'win-1', files: { '/d/a.md': 'A' } } }, async ({ page, host }) => {
    await host.send('open-external', '/d/a.md');
    await settle(page, 100);
    assert.deepEqual(await host.calls('read_text_file'), []);
    assert.equal(await page.evaluate(() => state.path), null);
  });
});

test('in one window per document, opening over unsaved text asks first', async () => {
  const host = { files: { '/d/a.md': 'A', '/d/b.md': 'B\r\nb' } };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await page.evaluate(() => { state.openMode = 'windows'; renderTabs(); });
    // A clean document is replaced without a question.
    await fake.send('open-external', '/d/a.md');
    await page.waitForFunction(() => state.path === '/d/a.md');
    assert.deepEqual(await questions(page), []);

    await typeAtEnd(page, '改');
    await fake.dragDrop({ type: 'drop', paths: ['/d/b.md'], position: { x: 1, y: 1 } });
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{
      message: '当前内容尚未保存', detail: '打开另一个文件会覆盖编辑区，是否继续？', buttons: ['继续打开', '取消'],
    }]);
    await answer(page, '取消');
    await settle(page);
    assert.deepEqual(await page.evaluate(() => [state.path, editorEl.value, state.dirty]), ['/d/a.md', 'A改', true]);

    await fake.dragDrop({ type: 'drop', paths: ['/d/b.md'], position: { x: 1, y: 1 } });
    await page.waitForSelector('.modal-overlay');
    await answer(page, '继续打开');
    await page.waitForFunction(() => state.path === '/d/b.md');
    assert.deepEqual(await page.evaluate(() => [editorEl.value, state.eol, state.dirty, state.tabs.length,
      currentTab().path, currentTab().text, currentTab().dirty]), ['B\nb', '\r\n', false, 1, '/d/b.md', 'B\nb', false]);
    assert.equal(await fake.title(), 'b.md — Norvane Markdown');
    assert.equal(await page.evaluate(() => document.getElementById('tabbar').hidden), true);

    // applyOpened itself does not ask: its other caller, the folder tree, asks before it reads.
    await typeAtEnd(page, '?');
    await page.evaluate(() => applyOpened({ ok: true, path: '/d/b.md', name: 'b.md', text: 'B\nb', eol: '\r\n' }));
    assert.deepEqual(await questions(page), []);
    assert.equal(await page.evaluate(() => state.dirty), false);

    // Closing names that file, and "保存" writes to it without a dialog.
    await typeAtEnd(page, '!');
    await fake.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    assert.equal((await questions(page))[0].message, '「b.md」还有未保存的修改');
    await answer(page, '保存');
    await page.waitForFunction(() => window.__fakeHost.closed);
    assert.equal(await fake.readFile('/d/b.md'), 'B\r\nb!');
  });
});

test('new asks over unsaved text, then opens an empty tab, or a window in one-window-per-document mode', async () => {
  await withWorkspace({}, async ({ page, host }) => {
    await page.evaluate(() => doNew());
    assert.deepEqual(await questions(page), [], 'a clean document needs no question');
    assert.deepEqual(await tabLabels(page), [['未命名', true, false]]);

    await typeInEditor(page, 'x');
    const cancelled = page.evaluate(() => doNew());
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '当前内容尚未保存', detail: '新建会清空当前编辑区，是否继续？', buttons: ['新建', '取消'] }]);
    await answer(page, '取消');
    await cancelled;
    assert.deepEqual(await tabLabels(page), [['未命名', true, true]]);

    const confirmed = page.evaluate(() => doNew());
    await page.waitForSelector('.modal-overlay');
    await answer(page, '新建');
    await confirmed;
    assert.deepEqual(await tabLabels(page), [['未命名', false, true], ['未命名', true, false]]);
    assert.deepEqual(await page.evaluate(() => [editorEl.value, document.activeElement.id]), ['', 'editor']);

    await page.evaluate(() => { state.openMode = 'windows'; });
    await page.evaluate(() => doNew());
    assert.deepEqual((await host.calls('open_new_window')).map((c) => c.args), [{ path: null }]);
    await host.setFailure('open_new_window', 'no window');
    await page.evaluate(() => doNew());
    assert.equal(await page.evaluate(() => state.tabs.length), 2, 'the current documents stay');
  });
});

test('reveal shows the current file only, and copy all counts UTF-16 units', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': 'A' } } }, async ({ page, host }) => {
    await page.evaluate(() => doReveal());
    assert.deepEqual(await host.calls('reveal_in_explorer'), []);
    await openFile(page, '/d/a.md');
    await page.evaluate(() => doReveal());
    assert.deepEqual((await host.calls('reveal_in_explorer')).map((c) => c.args), [{ path: '/d/a.md' }]);

    await page.evaluate(() => { setEditorText('😀 好', '\n'); return doCopyAll(); });
    assert.deepEqual(await host.clipboard(), { text: '😀 好', file: null });
    assert.equal((await toasts(page)).at(-1), '已复制全文（4 字符）');
    await host.setFailure('write_clipboard_text', 'OSError(5): 拒绝访问。');
    await page.evaluate(() => doCopyAll());
    assert.equal((await toasts(page)).length, 2, 'a refused copy shows nothing');
  });
});

test('a file that was not UTF-8 says so on opening and asks before the first save overwrites it', async () => {
  const LOSSY = '此文件不是 UTF-8 编码，无法识别的字符已替换为 �';
  const host = { files: { '/d/gbk.txt': '\uFFFD\uFFFD', '/d/ok.md': 'ok' }, lossy: ['/d/gbk.txt'], dialogs: ['/d/utf8.txt'] };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await openFile(page, '/d/gbk.txt');
    assert.deepEqual(await toasts(page), [LOSSY]);
    await typeAtEnd(page, '!');

    // "取消" writes nothing; the question names both ways out.
    let saving = page.evaluate(() => doSave(false));
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual((await questions(page)).map((q) => [q.message, q.buttons]),
      [['此文件不是 UTF-8 编码', ['取消', '另存为…', '覆盖保存']]]);
    await answer(page, '取消');
    assert.deepEqual(await saving, { ok: false, canceled: true });
    assert.equal((await fake.calls('save_file')).length, 0);
    assert.equal(await fake.readFile('/d/gbk.txt'), '\uFFFD\uFFFD');

    // "另存为…" goes to a new file and leaves the original alone.
    saving = page.evaluate(() => doSave(false));
    await answer(page, '另存为…');
    assert.equal((await saving).ok, true);
    assert.equal((await fake.calls('save_file')).at(-1).args.saveAs, true);
    assert.equal(await fake.readFile('/d/utf8.txt'), '\uFFFD\uFFFD!');
    assert.equal(await fake.readFile('/d/gbk.txt'), '\uFFFD\uFFFD');

    // Back on the original: "覆盖保存" writes it, and a later save no longer asks.
    await openFile(page, '/d/gbk.txt');
    await typeAtEnd(page, '?');
    saving = page.evaluate(() => doSave(false));
    await answer(page, '覆盖保存');
    assert.equal((await saving).ok, true);
    assert.equal(await fake.readFile('/d/gbk.txt'), '\uFFFD\uFFFD?');
    await typeAtEnd(page, '?');
    assert.equal((await page.evaluate(() => doSave(false))).ok, true);
    assert.deepEqual(await questions(page), []);

    // A file that was UTF-8 opens and saves without a word about encodings.
    await openFile(page, '/d/ok.md');
    assert.equal((await toasts(page)).at(-1), '已打开 ok.md');
  });
});
