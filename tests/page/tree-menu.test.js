// The folder tree's context menu in both open modes, on file and folder rows, with each item's
// notice and failure notice; and Ctrl+C on a focused row.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, recordToasts, toasts, settle } = require('./harness');

const session = useBrowser();

const FILES = { '/notes/a.md': '# A\n\nalpha', '/notes/b.md': 'bravo', '/notes/sub/c.md': 'charlie' };

function withMenu(options, fn) {
  const storage = Object.assign({ 'md-editor-dir': '/notes' }, options.storage);
  const host = Object.assign({ files: FILES }, options.host);
  return session.withWorkspace({ host, storage }, async (opened) => {
    await opened.page.waitForFunction(() => document.querySelector('#sb-body .tree-row'));
    await recordToasts(opened.page);
    await fn(opened);
    assert.deepEqual(opened.errors, []);
  });
}

// Right-clicks a row; answers the menu as [label, shortcut, disabled] and the focused row's path.
async function openMenu(page, path) {
  await page.keyboard.press('Escape'); // a menu left open would cover the row
  await page.locator(`#sb-body .tree-row[data-path="${path}"]`).click({ button: 'right' });
  return page.evaluate(() => ({
    items: [...document.querySelectorAll('#ctxmenu > div')].map((el) => (el.classList.contains('ctx-sep') ? '—'
      : [el.querySelector('.ctx-label').textContent, el.querySelector('.kbd') ? el.querySelector('.kbd').textContent : '',
        el.classList.contains('disabled')])),
    focused: document.activeElement.dataset.path,
  }));
}

// Chooses a menu item and waits for its notice; an action that shows none gets a moment instead.
async function choose(page, path, label, { notice = true } = {}) {
  await openMenu(page, path);
  const before = await page.evaluate(() => window.__toasts.length);
  const exact = new RegExp(`^${label}$`);
  await page.locator('#ctxmenu .ctx-item', { has: page.locator('.ctx-label', { hasText: exact }) }).click();
  if (notice) await page.waitForFunction((n) => window.__toasts.length > n, before);
  else await settle(page, 100);
}

const menuOf = (first, isDir) => [[first, '', false], '—', ['复制文件', 'Ctrl+C', false], ['复制文件内容', '', isDir], '—',
  ['复制文件名', '', false], ['复制完整路径', '', false], '—', ['在资源管理器中显示', '', false]];

test('the menu lists its items for the row, with the first one named by the open mode', async () => {
  await withMenu({}, async ({ page }) => {
    assert.deepEqual(await openMenu(page, '/notes/a.md'), { items: menuOf('在新标签打开', false), focused: '/notes/a.md' });
    assert.deepEqual((await openMenu(page, '/notes/sub')).items, menuOf('在新标签打开', true));
    await page.evaluate(() => { state.openMode = 'windows'; });
    assert.deepEqual((await openMenu(page, '/notes/b.md')).items, menuOf('在新窗口打开', false));
    // A disabled item does nothing.
    await openMenu(page, '/notes/sub');
    await page.locator('#ctxmenu .ctx-item.disabled').click({ force: true });
    await settle(page);
    assert.deepEqual(await toasts(page), []);
  });
});

test('each item acts on the row and confirms with its notice', async () => {
  await withMenu({}, async ({ page, host }) => {
    await choose(page, '/notes/b.md', '在新标签打开');
    assert.deepEqual(await page.evaluate(() => [state.path, state.tabs.length, state.dir]), ['/notes/b.md', 1, '/notes']);
    await choose(page, '/notes/a.md', '在新标签打开');
    assert.deepEqual(await page.evaluate(() => [state.path, state.tabs.map((t) => t.name)]), ['/notes/a.md', ['b.md', 'a.md']]);
    assert.equal(await page.evaluate(() => document.querySelector('.tree-row.active').dataset.path), '/notes/a.md');
    await choose(page, '/notes/sub', '在新标签打开');

    await choose(page, '/notes/b.md', '复制文件');
    assert.deepEqual(await host.clipboard(), { text: '', file: '/notes/b.md' });
    await choose(page, '/notes/sub', '复制文件');
    assert.deepEqual(await host.clipboard(), { text: '', file: '/notes/sub' });
    await choose(page, '/notes/a.md', '复制文件内容');
    assert.deepEqual(await host.clipboard(), { text: '# A\n\nalpha', file: null });
    await choose(page, '/notes/b.md', '复制文件名');
    assert.equal((await host.clipboard()).text, 'b.md');
    await choose(page, '/notes/b.md', '复制完整路径');
    assert.equal((await host.clipboard()).text, '/notes/b.md');
    await choose(page, '/notes/sub', '在资源管理器中显示', { notice: false });
    assert.deepEqual((await host.calls('reveal_in_explorer')).map((c) => c.args), [{ path: '/notes/sub' }]);

    await page.evaluate(() => { state.openMode = 'windows'; });
    await choose(page, '/notes/b.md', '在新窗口打开');
    await choose(page, '/notes/sub', '在新窗口打开');
    assert.deepEqual((await host.calls('open_new_window')).map((c) => c.args), [{ path: '/notes/b.md' }, { path: '/notes/sub' }]);

    assert.deepEqual(await toasts(page), [
      '已在新标签打开 b.md', '已在新标签打开 a.md', '打开失败',
      '已复制文件，可在文件夹里粘贴', '已复制文件，可在文件夹里粘贴', '已复制文件内容', '已复制文件名：b.md', '已复制完整路径',
      '已在新窗口打开', '已在新窗口打开',
    ]);
    // No question and no move of the root, in either mode.
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.modal-overlay').length, state.dir]), [0, '/notes']);
    assert.deepEqual((await host.calls('read_dir')).length, 1);
  });
});

test('each item reports its failure', async () => {
  const cases = [
    // [failing command, its rejection text, item, open mode, expected notice]
    ['open_new_window', 'Command open_new_window not found', '在新窗口打开', 'windows', '打开失败'],
    ['read_text_file', 'boom', '在新标签打开', 'tabs', '打开失败'],
    ['copy_file_to_clipboard', '无法打开剪贴板', '复制文件', 'tabs', '复制失败：无法打开剪贴板'],
    ['copy_file_to_clipboard', '', '复制文件', 'tabs', '复制失败：未知错误'],
    ['read_text_file', 'boom', '复制文件内容', 'tabs', '读取文件失败'],
    ['reveal_in_explorer', 'No such program (os error 2)', '在资源管理器中显示', 'tabs', '打开失败：No such program (os error 2)'],
    ['reveal_in_explorer', '', '在资源管理器中显示', 'tabs', '打开失败：未知错误'],
    // A refused clipboard write shows nothing, not even the success notice.
    ['write_clipboard_text', 'OSError(5): 拒绝访问。', '复制文件内容', 'tabs', null],
    ['write_clipboard_text', 'OSError(5): 拒绝访问。', '复制文件名', 'tabs', null],
    ['write_clipboard_text', 'OSError(5): 拒绝访问。', '复制完整路径', 'tabs', null],
  ];
  for (const [cmd, why, label, mode, notice] of cases) {
    await withMenu({ host: { failures: { [cmd]: why } }, storage: { 'md-editor-open-mode': mode } }, async ({ page }) => {
      await choose(page, '/notes/b.md', label, { notice: notice !== null });
      assert.deepEqual(await toasts(page), notice === null ? [] : [notice], `${label} with ${cmd} failing`);
    });
  }
  // The open mode changed between the right click and the choice: no tab takes the file.
  await withMenu({}, async ({ page }) => {
    await openMenu(page, '/notes/b.md');
    await page.evaluate(() => { state.openMode = 'windows'; });
    await page.locator('#ctxmenu .ctx-item', { hasText: /^在新标签打开$/ }).click();
    await page.waitForFunction(() => window.__toasts.length === 1);
    assert.deepEqual(await toasts(page), ['打开失败']);
    assert.equal(await page.evaluate(() => state.path), null);
  });
  // A file that is gone can no longer be read for its content.
  await withMenu({}, async ({ page, host }) => {
    await page.evaluate(() => setDir({ ok: true, path: '/notes', name: 'notes', entries: [{ name: 'gone.md', path: '/notes/gone.md', isDir: false }] }, false));
    await choose(page, '/notes/gone.md', '复制文件内容');
    assert.deepEqual(await toasts(page), ['读取文件失败']);
    assert.equal((await host.clipboard()).text, '');
  });
});

test('Ctrl+C on a focused row copies the file, not the selected text', async () => {
  await withMenu({}, async ({ page, host }) => {
    await page.evaluate(() => { editorEl.value = 'selected words'; editorEl.select(); });
    await page.locator('#sb-body .tree-row[data-path="/notes/b.md"]').click();
    assert.equal(await page.evaluate(() => document.activeElement.dataset.path), '/notes/b.md');
    await page.keyboard.press('Control+C');
    await page.waitForFunction(() => window.__toasts.length === 1);
    assert.deepEqual(await host.clipboard(), { text: '', file: '/notes/b.md' });
    assert.deepEqual(await toasts(page), ['已复制文件，可在文件夹里粘贴']);
    // Enter and the arrow keys do nothing on a row.
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.deepEqual(await page.evaluate(() => [state.path, document.activeElement.dataset.path]), [null, '/notes/b.md']);
  });
});

test('a file that was not UTF-8, opened in a new tab from the tree, says so and asks before a save overwrites it', async () => {
  await withMenu({ host: { lossy: ['/notes/b.md'] } }, async ({ page, host }) => {
    await choose(page, '/notes/b.md', '在新标签打开');
    assert.deepEqual(await toasts(page), ['此文件不是 UTF-8 编码，无法识别的字符已替换为 �']);
    const saving = page.evaluate(() => doSave(false));
    await page.waitForSelector('.modal-overlay');
    await page.locator('.modal-overlay button', { hasText: /^取消$/ }).click();
    assert.deepEqual(await saving, { ok: false, canceled: true });
    assert.deepEqual(await host.calls('save_file'), []);
  });
});
