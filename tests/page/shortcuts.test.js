// Window shortcuts in their fixed order, the combinations left alone, and the toolbar buttons.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage } = require('./harness');

const session = useBrowser();

const FILES = { '/notes/a.md': '# A\n\nalpha', '/notes/b.md': 'bravo' };

async function withPage(fn) {
  const opened = await openPage(session.browser, { host: { files: FILES } });
  try {
    await opened.page.evaluate(() => {
      // Registered after the page's own handler, so it sees what that handler did.
      window.__keys = [];
      window.addEventListener('keydown', (e) => window.__keys.push(e.defaultPrevented));
      // The folder sidebar stands in with the two operations its shortcuts start.
      window.initSidebar = () => {};
      window.__picked = 0;
      window.pickFolder = () => { window.__picked++; };
      window.__copiedFiles = [];
      window.copyFileItem = (path) => { window.__copiedFiles.push(path); };
    });
    await fn(opened);
    assert.deepEqual(opened.errors, []);
  } finally {
    await opened.context.close();
  }
}

// Presses a key combination and answers whether its default was cancelled.
async function press(page, keys) {
  await page.keyboard.press(keys);
  await page.waitForTimeout(20); // the fake host answers on its own turn
  return page.evaluate(() => window.__keys.pop());
}

const invoked = async (host, cmd) => (await host.calls(cmd)).map((c) => c.args);

test('Ctrl+S saves, with Shift as save-as, also with Alt or Command and from the find field', async () => {
  await withPage(async ({ page, host }) => {
    await host.send('open-external', '/notes/a.md');
    await page.waitForFunction(() => state.path === '/notes/a.md');
    await page.focus('#editor');
    assert.equal(await press(page, 'Control+S'), true);
    assert.equal(await press(page, 'Control+Alt+S'), true);
    assert.equal(await press(page, 'Meta+S'), true);
    await page.evaluate(() => openFind());
    assert.equal(await press(page, 'Control+S'), true);
    await host.queueDialog('/notes/c.md');
    assert.equal(await press(page, 'Control+Shift+S'), true);
    const saves = (await invoked(host, 'save_file')).map((a) => [a.saveAs, a.currentPath]);
    assert.deepEqual(saves, [
      [false, '/notes/a.md'], [false, '/notes/a.md'], [false, '/notes/a.md'], [false, '/notes/a.md'], [true, '/notes/a.md'],
    ]);
    assert.equal(await host.readFile('/notes/c.md'), '# A\n\nalpha');
  });
});

test('Ctrl+F opens the find bar with or without Shift and Alt', async () => {
  await withPage(async ({ page }) => {
    for (const keys of ['Control+F', 'Control+Shift+F', 'Control+Alt+F']) {
      await page.evaluate(() => closeFind());
      assert.equal(await press(page, keys), true, keys);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('findbar').hidden, document.activeElement.id]),
        [false, 'find-input'], keys);
    }
  });
});

test('Ctrl+N, Ctrl+O, Ctrl+Shift+O and Ctrl+Shift+C start their operations; variants with other modifiers fall through', async () => {
  await withPage(async ({ page, host }) => {
    await page.focus('#editor');
    const tabs = () => page.evaluate(() => state.tabs.length);

    assert.equal(await press(page, 'Control+N'), true);
    assert.equal(await tabs(), 2);
    assert.equal(await press(page, 'Control+Shift+N'), false);
    assert.equal(await press(page, 'Control+Alt+N'), false);
    assert.equal(await tabs(), 2);

    await host.queueDialog('/notes/b.md');
    assert.equal(await press(page, 'Control+O'), true);
    assert.equal((await invoked(host, 'open_file_dialog')).length, 1);
    await page.waitForFunction(() => state.path === '/notes/b.md');
    assert.equal(await press(page, 'Control+Alt+O'), false);
    assert.equal((await invoked(host, 'open_file_dialog')).length, 1);

    // Ctrl+Shift+O chooses a folder for the tree; it does not reveal the file.
    assert.equal(await press(page, 'Control+Shift+O'), true);
    assert.equal(await page.evaluate(() => window.__picked), 1);
    assert.deepEqual(await invoked(host, 'reveal_in_explorer'), []);

    assert.equal(await press(page, 'Control+Shift+C'), true);
    assert.deepEqual(await invoked(host, 'write_clipboard_text'), [{ text: 'bravo' }]);
    assert.equal(await press(page, 'Control+Shift+Alt+C'), false);
    assert.equal((await invoked(host, 'write_clipboard_text')).length, 1);
  });
});

test('Ctrl+C copies the file of a focused tree row and is left to native copy anywhere else', async () => {
  await withPage(async ({ page }) => {
    await page.evaluate(() => {
      const body = document.createElement('div');
      body.id = 'sb-body';
      body.innerHTML = '<div class="tree-row" tabindex="0" data-path="/notes/a.md"><span class="tree-name">a.md</span></div>';
      const sidebar = document.getElementById('sidebar');
      sidebar.append(body);
      sidebar.hidden = false;
    });
    await page.focus('.tree-row');
    assert.equal(await press(page, 'Control+C'), true);
    assert.equal(await press(page, 'Control+Shift+C'), true); // copy all, not the file
    assert.deepEqual(await page.evaluate(() => window.__copiedFiles), ['/notes/a.md']);

    await page.focus('#editor');
    assert.equal(await press(page, 'Control+C'), false);
    assert.deepEqual(await page.evaluate(() => window.__copiedFiles), ['/notes/a.md']);
  });
});

test('Ctrl+1, 2 and 3 choose the view mode; with Shift or Alt they fall through', async () => {
  await withPage(async ({ page }) => {
    await page.focus('#editor');
    const mode = () => page.evaluate(() => [state.mode, localStorage.getItem('md-editor-mode')]);
    for (const [keys, expected] of [['Control+1', 'edit'], ['Control+3', 'read'], ['Control+2', 'split']]) {
      assert.equal(await press(page, keys), true);
      assert.deepEqual(await mode(), [expected, expected], keys);
    }
    assert.equal(await press(page, 'Control+Alt+1'), false);
    assert.equal(await press(page, 'Control+Shift+Digit3'), false);
    assert.deepEqual(await mode(), ['split', 'split']);
  });
});

test('Ctrl with "=", "+", "-" and "0" zooms the page', async () => {
  await withPage(async ({ page }) => {
    const steps = [['Control+Equal', 1.1], ['Control+Shift+Equal', 1.2], ['Control+NumpadAdd', 1.3],
      ['Control+Minus', 1.2], ['Control+NumpadSubtract', 1.1], ['Control+Digit0', 1]];
    for (const [keys, expected] of steps) {
      assert.equal(await press(page, keys), true, keys);
      assert.equal(await page.evaluate(() => zoom), expected, keys);
    }
  });
});

test('Escape hides the context menu; tooltip shortcuts without a binding do nothing', async () => {
  await withPage(async ({ page }) => {
    await page.click('#editor', { button: 'right', position: { x: 40, y: 40 } });
    assert.equal(await page.evaluate(() => document.getElementById('ctxmenu').hidden), false);
    await press(page, 'Escape');
    assert.equal(await page.evaluate(() => document.getElementById('ctxmenu').hidden), true);

    const before = await page.evaluate(() => [state.theme, document.getElementById('outline').hidden, document.getElementById('sidebar').hidden]);
    for (const keys of ['Control+Shift+B', 'Control+Shift+T', 'Control+Shift+L', 'Control+Shift+K']) {
      assert.equal(await press(page, keys), false, keys);
    }
    const afterKeys = await page.evaluate(() => [state.theme, document.getElementById('outline').hidden, document.getElementById('sidebar').hidden]);
    assert.deepEqual(afterKeys, before);
    assert.equal(await page.evaluate(() => window.__picked), 0);
  });
});

test('the toolbar buttons start their operations', async () => {
  await withPage(async ({ page, host }) => {
    await host.send('open-external', '/notes/a.md');
    await page.waitForFunction(() => state.path === '/notes/a.md');
    const click = async (id) => { await page.click(`#${id}`); await page.waitForTimeout(20); };

    await click('btn-save');
    await host.queueDialog('/notes/d.md');
    await click('btn-saveas');
    assert.deepEqual((await invoked(host, 'save_file')).map((a) => a.saveAs), [false, true]);

    await click('btn-dir');
    assert.deepEqual(await invoked(host, 'reveal_in_explorer'), [{ path: '/notes/d.md' }]);
    await click('btn-copyall');
    assert.deepEqual(await invoked(host, 'write_clipboard_text'), [{ text: '# A\n\nalpha' }]);

    await page.focus('#editor');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('!');
    await click('btn-undo');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('editor').value, document.activeElement.id]),
      ['# A\n\nalpha', 'editor']);
    await click('btn-redo');
    assert.equal(await page.evaluate(() => document.getElementById('editor').value), '# A\n\nalpha!');

    await click('btn-find');
    assert.equal(await page.evaluate(() => document.getElementById('findbar').hidden), false);
    const outline = () => page.evaluate(() => [document.getElementById('outline').hidden, localStorage.getItem('md-editor-outline')]);
    await click('btn-outline');
    assert.deepEqual(await outline(), [true, '0']);
    await click('btn-outline');
    assert.deepEqual(await outline(), [false, '1']);

    await host.queueDialog('/notes/b.md');
    await click('btn-open');
    assert.equal((await invoked(host, 'open_file_dialog')).length, 1);
    await page.waitForFunction(() => state.path === '/notes/b.md');
    const tabsBefore = await page.evaluate(() => state.tabs.length);
    await click('btn-new');
    assert.equal(await page.evaluate(() => state.tabs.length), tabsBefore + 1);
  });
});
