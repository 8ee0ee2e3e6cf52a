// The folder sidebar: its start from the remembered folder, the rows of a listing, expanding
// folders, opening files from the tree, the root following the opened file, showing and hiding,
// and the mends: a dropped folder becomes the root, a stale listing never wins, markup in names
// stays text.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, questions, answer, recordToasts, toasts, settle, typeInEditor } = require('./harness');

const session = useBrowser();

const FILES = {
  '/notes/a.md': '# A',
  '/notes/B.markdown': 'bravo',
  '/notes/zed.txt': 'zed',
  '/notes/photo.png': 'not listed',
  '/notes/sub/c.md': 'charlie',
  '/notes/sub/c2.md': 'charlie two',
  '/notes/sub/deep/d.md': 'delta',
  '/notes/sub2/e.md': 'echo',
};
const HOST = { files: FILES, dirs: ['/notes/empty'] };

// Opens the started page with the fake host's folders, and the remembered root when given.
function withTree(options, fn) {
  const storage = Object.assign({ 'md-editor-dir': '/notes' }, options.storage);
  return session.withWorkspace(Object.assign({ host: HOST }, options, { storage }), async (opened) => {
    await opened.page.waitForFunction(() => document.querySelector('#sb-body .tree-row, #sb-body .sb-tip'));
    await fn(opened);
    assert.deepEqual(opened.errors, []);
  });
}

// The rows as the user sees them, expanded folders included: [depth, name, active, dir].
const visibleRows = (page) => page.evaluate(() => [...document.querySelectorAll('#sb-body .tree-row')]
  .filter((r) => r.offsetParent !== null)
  .map((r) => [Number(r.dataset.depth), r.querySelector('.tree-name').textContent, r.classList.contains('active'),
    r.classList.contains('is-dir')]));

const row = (page, path) => page.locator(`#sb-body .tree-row[data-path="${path}"]`);
const reads = async (host) => (await host.calls('read_dir')).map((c) => c.args.path);
const panel = (page) => page.evaluate(() => ({
  shown: !document.getElementById('sidebar').hidden,
  splitter: !document.getElementById('sb-splitter').hidden,
  on: document.getElementById('btn-tree').classList.contains('on'),
  stored: localStorage.getItem('md-editor-sb'),
  dir: state.dir,
  title: document.getElementById('sb-title').textContent,
}));

test('a remembered folder that is gone is forgotten and the empty guide shows', async () => {
  await withTree({ storage: { 'md-editor-dir': '/gone' } }, async ({ page, host }) => {
    assert.deepEqual(await reads(host), ['/gone']);
    assert.equal(await page.evaluate(() => localStorage.getItem('md-editor-dir')), null);
    assert.deepEqual(await panel(page), { shown: true, splitter: true, on: true, stored: '0', dir: null, title: '目录' });
    assert.deepEqual(await page.evaluate(() => {
      const tip = document.querySelector('#sb-body .sb-tip');
      return [document.getElementById('sb-title').title, tip.firstChild.textContent,
        tip.querySelector('.sb-tip-sub').textContent, tip.querySelector('.sb-pick-btn').textContent];
    }), ['把文件夹拖进窗口，或点「选择文件夹」', '还没有打开文件夹', '把文件夹拖进窗口，或点下面的按钮', '选择文件夹']);

    await host.queueDialog('/notes');
    await page.click('.sb-pick-btn');
    await page.waitForFunction(() => state.dir === '/notes');
    assert.equal(await page.evaluate(() => localStorage.getItem('md-editor-dir')), '/notes');
  });
});

test('the rows follow the listing: folders first, classes, depth, indentation, tooltips and hidden containers', async () => {
  await withTree({}, async ({ page }) => {
    const seen = await page.evaluate(() => [...document.querySelectorAll('#sb-body .tree-row, #sb-body .tree-children')].map((el) => el.classList.contains('tree-row')
      ? {
        cls: el.className, path: el.dataset.path, depth: el.dataset.depth, title: el.title, tab: el.tabIndex,
        pad: getComputedStyle(el).paddingLeft, twisty: el.querySelector('.twisty').textContent,
        name: el.querySelector('.tree-name').textContent,
      }
      : { cls: el.className, hidden: el.hidden, loaded: el.dataset.loaded, empty: el.childElementCount === 0 }));
    const box = { cls: 'tree-children', hidden: true, loaded: '0', empty: true };
    const dir = (name) => ({ cls: 'tree-row is-dir', path: `/notes/${name}`, depth: '0', title: `/notes/${name}`, tab: 0, pad: '8px', twisty: '▸', name });
    const file = (name) => ({ cls: 'tree-row', path: `/notes/${name}`, depth: '0', title: `/notes/${name}`, tab: 0, pad: '8px', twisty: '', name });
    assert.deepEqual(seen, [dir('empty'), box, dir('sub'), box, dir('sub2'), box, file('a.md'), file('B.markdown'), file('zed.txt')]);
    // Each folder row is followed directly by its container.
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#sb-body .tree-row.is-dir')]
      .every((r) => r.nextElementSibling.classList.contains('tree-children'))), true);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sb-title').textContent, document.getElementById('sb-title').title]),
      ['notes', '/notes']);
  });
});

test('a folder is read once when first expanded; an empty one shows "（空）"; a failed read retries', async () => {
  await withTree({}, async ({ page, host }) => {
    const sub = row(page, '/notes/sub');
    await sub.dblclick();
    await page.waitForFunction(() => document.querySelector('[data-path="/notes/sub/c.md"]'));
    assert.deepEqual(await visibleRows(page), [
      [0, 'empty', false, true], [0, 'sub', false, true], [1, 'deep', false, true], [1, 'c.md', false, false],
      [1, 'c2.md', false, false], [0, 'sub2', false, true], [0, 'a.md', false, false], [0, 'B.markdown', false, false],
      [0, 'zed.txt', false, false],
    ]);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('[data-path="/notes/sub/c.md"]')).paddingLeft), '22px');
    assert.equal(await sub.locator('.twisty').textContent(), '▾');
    await sub.dblclick();
    assert.equal(await sub.locator('.twisty').textContent(), '▸');
    assert.equal((await visibleRows(page)).length, 6);
    await sub.dblclick();
    await settle(page);
    assert.equal((await visibleRows(page)).length, 9);
    assert.deepEqual((await reads(host)).slice(1), ['/notes/sub'], 'a loaded folder is not read again');

    await row(page, '/notes/sub/deep').dblclick();
    await page.waitForFunction(() => document.querySelector('[data-path="/notes/sub/deep/d.md"]'));
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('[data-path="/notes/sub/deep/d.md"]')).paddingLeft), '36px');

    await row(page, '/notes/empty').dblclick();
    await page.waitForFunction(() => document.querySelector('.tree-empty'));
    assert.deepEqual(await page.evaluate(() => {
      const line = document.querySelector('.tree-empty');
      return [line.textContent, getComputedStyle(line).paddingLeft, line.parentElement.dataset.loaded];
    }), ['（空）', '22px', '1']);

    // A folder that cannot be read shows expanded and empty, and is read again next time.
    await page.evaluate(() => setDir({ ok: true, path: '/notes', name: 'notes', entries: [{ name: 'later', path: '/notes/later', isDir: true }] }, false));
    const later = row(page, '/notes/later');
    await later.dblclick();
    await page.waitForFunction(() => document.querySelector('[data-path="/notes/later"] .twisty').textContent === '▾');
    const container = () => page.evaluate(() => {
      const box = document.querySelector('[data-path="/notes/later"]').nextElementSibling;
      return [box.hidden, box.dataset.loaded, box.childElementCount];
    });
    assert.deepEqual(await container(), [false, '0', 0]);
    assert.equal(await later.locator('.twisty').textContent(), '▾');
    await host.writeFile('/notes/later/f.md', 'f');
    await later.dblclick();
    await later.dblclick();
    await page.waitForFunction(() => document.querySelector('[data-path="/notes/later"]').nextElementSibling.dataset.loaded === '1');
    assert.deepEqual(await container(), [false, '1', 1]);
  });
});

test('of two expansions racing, only the latest read is applied', async () => {
  await withTree({}, async ({ page, host }) => {
    await host.hold('read_dir');
    await row(page, '/notes/sub').dblclick();
    await row(page, '/notes/sub2').dblclick();
    assert.equal(await host.heldCount('read_dir'), 2);
    await host.release('read_dir', 1);
    await settle(page);
    const state = () => page.evaluate(() => ['/notes/sub', '/notes/sub2'].map((p) => {
      const box = document.querySelector(`[data-path="${p}"]`).nextElementSibling;
      return [box.hidden, box.dataset.loaded];
    }));
    assert.deepEqual(await state(), [[true, '0'], [true, '0']]);
    await host.release('read_dir');
    await page.waitForFunction(() => document.querySelector('[data-path="/notes/sub2"]').nextElementSibling.dataset.loaded === '1');
    assert.deepEqual(await state(), [[true, '0'], [false, '1']]);
  });
});

test('opening from a sub-folder makes it the root, collapsed; a file in the root only moves the mark', async () => {
  await withTree({}, async ({ page, host }) => {
    await recordToasts(page);
    await row(page, '/notes/sub').dblclick();
    await row(page, '/notes/sub/deep').waitFor();
    await row(page, '/notes/sub/deep').dblclick();
    await row(page, '/notes/sub/c.md').dblclick();
    await page.waitForFunction(() => state.dir === '/notes/sub');
    assert.equal(await page.evaluate(() => editorEl.value), 'charlie');
    assert.deepEqual(await visibleRows(page), [[0, 'deep', false, true], [0, 'c.md', true, false], [0, 'c2.md', false, false]]);
    assert.equal(await page.evaluate(() => document.querySelector('[data-path="/notes/sub/deep"]').nextElementSibling.dataset.loaded), '0');
    assert.deepEqual(await panel(page), { shown: true, splitter: true, on: true, stored: '0', dir: '/notes/sub', title: 'sub' });
    assert.equal(await page.evaluate(() => localStorage.getItem('md-editor-dir')), '/notes/sub');

    const before = (await reads(host)).length;
    await row(page, '/notes/sub/c2.md').dblclick();
    await page.waitForFunction(() => state.path === '/notes/sub/c2.md');
    assert.equal((await reads(host)).length, before);
    assert.deepEqual((await visibleRows(page)).map((r) => r[2]), [false, false, true]);
    assert.deepEqual(await toasts(page), ['已打开 c.md', '已打开 c2.md']);
    // Switching tabs moves the mark too.
    await page.click('#tabbar .tab:not(.active)');
    assert.deepEqual((await visibleRows(page)).map((r) => r[2]), [false, true, false]);
  });
});

test('an unsaved document is asked about before the tree opens a file; the open file itself is never reopened', async () => {
  for (const mode of ['tabs', 'windows']) {
    await withTree({ storage: { 'md-editor-open-mode': mode } }, async ({ page, host }) => {
      await row(page, '/notes/a.md').dblclick();
      await page.waitForFunction(() => state.path === '/notes/a.md');
      await typeInEditor(page, 'x');
      const opens = async () => (await host.calls('read_text_file')).length;

      await row(page, '/notes/a.md').dblclick();
      await settle(page);
      assert.deepEqual(await questions(page), [], mode);
      assert.equal(await opens(), 1, mode);

      await row(page, '/notes/zed.txt').dblclick();
      await settle(page);
      assert.deepEqual(await questions(page), [{ message: '当前内容尚未保存', detail: '打开另一个文件会覆盖编辑区，是否继续？', buttons: ['继续打开', '取消'] }], mode);
      await answer(page, '取消');
      await settle(page);
      assert.equal(await opens(), 1, mode);
      assert.equal(await page.evaluate(() => state.path), '/notes/a.md', mode);

      await row(page, '/notes/zed.txt').dblclick();
      await answer(page, '继续打开');
      await page.waitForFunction(() => state.path === '/notes/zed.txt');
      assert.equal(await page.evaluate(() => editorEl.value), 'zed', mode);
    });
  }
});

test('the sidebar put away stays away after a reload while opened files still move the root', async () => {
  await withTree({}, async ({ page, host }) => {
    await page.click('#sb-close');
    assert.deepEqual(await panel(page), { shown: false, splitter: false, on: false, stored: '1', dir: '/notes', title: 'notes' });
    await page.reload();
    await page.waitForFunction(() => state.dir === '/notes');
    await settle(page);
    assert.equal((await panel(page)).shown, false);

    await host.send('open-external', '/notes/sub2/e.md');
    await page.waitForFunction(() => state.dir === '/notes/sub2');
    assert.deepEqual(await panel(page), { shown: false, splitter: false, on: false, stored: '1', dir: '/notes/sub2', title: 'sub2' });
    await page.click('#btn-tree');
    assert.deepEqual(await panel(page), { shown: true, splitter: true, on: true, stored: '0', dir: '/notes/sub2', title: 'sub2' });
    assert.deepEqual(await visibleRows(page), [[0, 'e.md', true, false]]);
  });
});

test('the toggle without a root asks for a folder; the named keys toggle and choose', async () => {
  await withTree({ storage: { 'md-editor-dir': null } }, async ({ page, host }) => {
    const dialogs = async () => (await host.calls('open_dir_dialog')).length;
    assert.equal((await panel(page)).shown, true, 'the empty guide shows');
    await page.click('#btn-tree');
    assert.equal((await panel(page)).shown, false);
    await page.click('#btn-tree');
    await settle(page);
    assert.equal(await dialogs(), 1);
    assert.deepEqual(await panel(page), { shown: false, splitter: false, on: false, stored: '1', dir: null, title: '目录' });

    await host.queueDialog('/notes/sub');
    await page.keyboard.press('Control+Shift+K');
    await page.waitForFunction(() => state.dir === '/notes/sub');
    assert.equal(await dialogs(), 2);
    assert.equal((await panel(page)).shown, true, 'a chosen folder shows even after the sidebar was put away');

    await page.keyboard.press('Control+Shift+B');
    assert.equal((await panel(page)).shown, false);
    await page.keyboard.press('Control+Shift+B');
    assert.equal((await panel(page)).shown, true);
    assert.equal(await dialogs(), 2, 'with a root the toggle only shows it');
  });
});

test('the sidebar takes its stored width; a drive root is titled by its last piece', async () => {
  await withTree({ storage: { 'md-editor-sb-w': '300' } }, async ({ page, host }) => {
    assert.equal(await page.evaluate(() => document.getElementById('sidebar').getBoundingClientRect().width), 300);
    await host.setAnswer('open_dir_dialog', { ok: true, path: 'C:\\', name: '', entries: [] });
    await page.click('#sb-pick');
    await page.waitForFunction(() => state.dir === 'C:\\');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sb-title').textContent,
      document.getElementById('sb-title').title, document.getElementById('sb-body').textContent]),
    ['C:', 'C:\\', '这个文件夹里没有 Markdown 文件']);
    assert.deepEqual(await page.evaluate(() => ['C:\\notes\\a.md', '/a/b/', '//', ''].map(shortName)), ['a.md', 'b', '//', '']);
  });
});

test('a dropped folder becomes the root, also when the sidebar was put away; a dropped file opens', async () => {
  await withTree({ storage: { 'md-editor-sb': '1' } }, async ({ page, host }) => {
    assert.equal((await panel(page)).shown, false);
    await host.dragDrop({ type: 'drop', paths: ['/notes/sub', '/notes/a.md'] });
    await page.waitForFunction(() => state.dir === '/notes/sub');
    assert.deepEqual(await panel(page), { shown: true, splitter: true, on: true, stored: '0', dir: '/notes/sub', title: 'sub' });
    assert.deepEqual(await host.calls('read_text_file'), []);

    await host.dragDrop({ type: 'drop', paths: ['/notes/sub2/e.md'] });
    await page.waitForFunction(() => state.path === '/notes/sub2/e.md');
    await page.waitForFunction(() => state.dir === '/notes/sub2');
    assert.equal(await page.evaluate(() => editorEl.value), 'echo');
  });
});

test('a root listing that answers after a newer root change was started is dropped', async () => {
  await withTree({}, async ({ page, host }) => {
    await host.hold('read_dir');
    await host.send('open-external', '/notes/sub/c.md');
    await page.waitForFunction(() => state.path === '/notes/sub/c.md');
    await host.send('open-external', '/notes/sub2/e.md');
    await page.waitForFunction(() => state.path === '/notes/sub2/e.md');
    await host.release('read_dir', 1);
    await settle(page);
    assert.equal(await page.evaluate(() => state.dir), '/notes', 'the older listing is dropped');
    await host.release('read_dir');
    await page.waitForFunction(() => state.dir === '/notes/sub2');

    // A file in the root is a root change too: a listing asked for before it no longer applies.
    await host.hold('read_dir');
    await host.send('open-external', '/notes/a.md');
    await page.waitForFunction(() => state.path === '/notes/a.md');
    await row(page, '/notes/sub2/e.md').dblclick();
    await page.waitForFunction(() => state.path === '/notes/sub2/e.md');
    await host.release('read_dir');
    await settle(page);
    assert.equal(await page.evaluate(() => state.dir), '/notes/sub2');
    assert.deepEqual(await visibleRows(page), [[0, 'e.md', true, false]]);
  });
});

test('a file opened while the page starts keeps its folder as the root over the remembered one', async () => {
  // The start-up read of the remembered folder answers after the launch file asked for its own.
  const host = Object.assign({ held: ['read_dir'] }, HOST);
  await session.withWorkspace({ host, storage: { 'md-editor-dir': '/notes/sub' } }, async ({ page, host: fake }) => {
    await fake.send('open-external', '/notes/sub2/e.md');
    await page.waitForFunction(() => state.path === '/notes/sub2/e.md');
    await fake.release('read_dir');
    await page.waitForFunction(() => state.dir === '/notes/sub2');
    await settle(page);
    assert.deepEqual(await reads(fake), ['/notes/sub', '/notes/sub2']);
    assert.deepEqual(await panel(page), { shown: true, splitter: true, on: true, stored: '0', dir: '/notes/sub2', title: 'sub2' });

    // The other order: the file's folder was asked for before the sidebar started.
    await page.evaluate(() => { sidebar.rootToken = 0; localStorage.setItem('md-editor-dir', '/notes/sub'); });
    await fake.hold('read_dir');
    await page.evaluate(() => { syncDirForFile('/notes/a.md'); return initSidebar(); });
    await fake.release('read_dir');
    await page.waitForFunction(() => state.dir === '/notes');
    assert.deepEqual((await reads(fake)).slice(2), ['/notes']);
  });
});

test('names, paths and notices with markup are shown as text', async () => {
  const evil = '<img src=x onerror="window.__pwned=1">';
  const files = { [`/n/${evil}/${evil}.md`]: 'x' };
  await withTree({ host: { files }, storage: { 'md-editor-dir': `/n/${evil}` } }, async ({ page }) => {
    await recordToasts(page);
    const path = `/n/${evil}/${evil}.md`;
    const name = `${evil}.md`;
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sb-title').textContent,
      document.querySelector('.tree-row .tree-name').textContent, document.querySelector('.tree-row').title]),
    [evil, name, path]);
    await page.locator('.tree-row').click({ button: 'right' });
    await page.locator('#ctxmenu .ctx-item', { hasText: /^复制文件名$/ }).click();
    await page.waitForFunction(() => window.__toasts.length === 1);
    assert.deepEqual(await toasts(page), [`已复制文件名：${name}`]);
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('img').length, window.__pwned]), [0, undefined]);
  });
});

test('a folder of 10,000 files lists every row; the row of the open file far down is marked and scrolled into view', async () => {
  await withTree({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      const entries = Array.from({ length: 10000 }, (_, i) => ({ name: `n${i}.md`, path: `/big/n${i}.md`, isDir: false }));
      entries.unshift({ name: 'last folder', path: '/big/last folder', isDir: true });
      state.path = '/big/n9000.md';
      setDir({ ok: true, path: '/big', name: 'big', entries }, false);
      const body = document.getElementById('sb-body');
      const active = body.querySelector('.tree-row.active');
      const b = body.getBoundingClientRect();
      const r = active.getBoundingClientRect();
      return [body.querySelectorAll('.tree-row').length, active.dataset.path, r.top >= b.top && r.bottom <= b.bottom,
        body.scrollHeight >= 10001 * 26];
    });
    assert.deepEqual(seen, [10001, '/big/n9000.md', true, true]);
    // Rows far from the view are drawn once the user scrolls to them.
    const shown = (path) => page.evaluate((p) => document.querySelector(`[data-path="${p}"]`).getClientRects().length > 0, path);
    assert.equal(await shown('/big/n5000.md'), false);
    await page.evaluate(() => { document.getElementById('sb-body').scrollTop = 5000 * 26; });
    await page.waitForFunction(() => document.querySelector('[data-path="/big/n5000.md"]').getClientRects().length > 0);
    assert.equal(await shown('/big/n3000.md'), false);
  });
});
