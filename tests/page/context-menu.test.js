// Context menus of the editor and the preview, the shared menu element, and paste through the host clipboard.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');

const session = useBrowser();

const withPage = session.withCleanPage;

// Puts a text into the editor as the clean document and selects [start, end).
function loadEditor(page, text, start = 0, end = start) {
  return page.evaluate(([t, s, e]) => {
    setEditorText(t, '\n');
    setDirty(false);
    const ed = document.getElementById('editor');
    ed.focus();
    ed.setSelectionRange(s, e);
  }, [text, start, end]);
}

const menuRows = (page) => page.evaluate(() => {
  const menu = document.getElementById('ctxmenu');
  return [...menu.children].map((el) => (el.classList.contains('ctx-sep')
    ? '---'
    : [el.querySelector('.ctx-label').textContent, el.querySelector('.kbd') ? el.querySelector('.kbd').textContent : '',
      el.classList.contains('disabled') ? 'off' : 'on']));
});

const menuHidden = (page) => page.evaluate(() => document.getElementById('ctxmenu').hidden);

// A right click on the first characters of the editor, which lie inside any selection
// that starts at 0 (a right click elsewhere would move the caret first).
const rightClickEditor = (page) => page.click('#editor', { button: 'right', position: { x: 30, y: 30 } });

const editorMenu = (selection) => [
  ['撤销', 'Ctrl+Z', 'on'],
  ['重做', 'Ctrl+Y', 'on'],
  '---',
  ['剪切', 'Ctrl+X', selection],
  ['复制', 'Ctrl+C', selection],
  ['粘贴', 'Ctrl+V', 'on'],
  ['全选', 'Ctrl+A', 'on'],
  '---',
  ['复制全文', 'Ctrl+Shift+C', 'on'],
  ['打开文件所在文件夹', 'Ctrl+Shift+O', 'on'],
];

test('the editor menu lists its items and greys cut and copy without a selection', async () => {
  await withPage({}, async ({ page }) => {
    for (const [selection, end] of [['off', 0], ['on', 5]]) {
      await loadEditor(page, 'hello world', 0, end);
      await rightClickEditor(page);
      assert.equal(await menuHidden(page), false);
      assert.deepEqual(await menuRows(page), editorMenu(selection));
      await page.keyboard.press('Escape');
    }
  });
});

test('the preview menu offers the selected text only when there is one', async () => {
  await withPage({}, async ({ page }) => {
    await loadEditor(page, '# 标题\n\n一段预览文字');
    const previewMenu = (selection) => [
      ['复制选中内容', 'Ctrl+C', selection],
      ['复制全文', 'Ctrl+Shift+C', 'on'],
      '---',
      ['打开文件所在文件夹', 'Ctrl+Shift+O', 'on'],
    ];
    await page.click('#preview-pane', { button: 'right', position: { x: 400, y: 600 } });
    assert.deepEqual(await menuRows(page), previewMenu('off'));
    await page.keyboard.press('Escape');
    await page.evaluate(() => {
      const p = document.querySelector('#preview p');
      getSelection().selectAllChildren(p);
    });
    await page.click('#preview p', { button: 'right' });
    assert.deepEqual(await menuRows(page), previewMenu('on'));
  });
});

test('copying the preview selection confirms only after the host has written it', async () => {
  await withPage({}, async ({ page, host }) => {
    await loadEditor(page, '一段预览文字');
    const copyFromPreview = async () => {
      await page.evaluate(() => getSelection().selectAllChildren(document.querySelector('#preview p')));
      await page.click('#preview p', { button: 'right' });
      await page.click('#ctxmenu .ctx-item >> text=复制选中内容');
      await page.waitForTimeout(50);
      return page.evaluate(() => ({ shown: !document.getElementById('toast').hidden, text: document.getElementById('toast').textContent }));
    };
    assert.deepEqual(await copyFromPreview(), { shown: true, text: '已复制选中内容' });
    assert.equal((await host.clipboard()).text, '一段预览文字');

    await page.evaluate(() => { const t = document.getElementById('toast'); t.hidden = true; t.textContent = ''; });
    await host.setFailure('write_clipboard_text', 'OSError(5): 拒绝访问。');
    assert.deepEqual(await copyFromPreview(), { shown: false, text: '' });
  });
});

test('the menu ends 8 px inside the window and never starts closer than 6 px to its top-left corner', async () => {
  await withPage({}, async ({ page }) => {
    const place = (x, y) => page.evaluate(([px, py]) => {
      showMenu(px, py, [{ label: '一', action() {} }, { sep: true }, { label: '二', kbd: 'Ctrl+2', action() {} }]);
      const r = document.getElementById('ctxmenu').getBoundingClientRect();
      return { left: r.left, top: r.top, rightGap: innerWidth - r.right, bottomGap: innerHeight - r.bottom, width: r.width };
    }, [x, y]);
    const middle = await place(300, 200);
    assert.equal(middle.left, 300);
    assert.equal(middle.top, 200);
    assert.equal(middle.width >= 200, true);
    const corner = await place(1378, 878);
    assert.equal(corner.rightGap, 8);
    assert.equal(corner.bottomGap, 8);

    await page.setViewportSize({ width: 150, height: 60 });
    const tiny = await place(100, 40);
    assert.deepEqual([tiny.left, tiny.top], [6, 6]);
  });
});

test('the menu closes on a press outside, Escape, a resize, leaving the window and choosing an item', async () => {
  await withPage({}, async ({ page }) => {
    const open = async () => {
      await loadEditor(page, 'hello world', 0, 5);
      await rightClickEditor(page);
      assert.equal(await menuHidden(page), false);
    };
    await open();
    await page.mouse.click(700, 20); // toolbar
    assert.equal(await menuHidden(page), true);

    await open();
    await page.keyboard.press('Escape');
    assert.equal(await menuHidden(page), true);

    await open();
    await page.setViewportSize({ width: 1300, height: 860 });
    await page.waitForFunction(() => document.getElementById('ctxmenu').hidden);

    await open();
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.equal(await menuHidden(page), true);

    // A press on a row keeps the menu, the editor's focus and its selection.
    await open();
    const row = await page.locator('#ctxmenu .ctx-item', { hasText: '复制' }).first().boundingBox();
    await page.mouse.move(row.x + 20, row.y + 10);
    await page.mouse.down();
    const during = await page.evaluate(() => {
      const ed = document.getElementById('editor');
      return [document.getElementById('ctxmenu').hidden, document.activeElement.id, ed.selectionStart, ed.selectionEnd];
    });
    assert.deepEqual(during, [false, 'editor', 0, 5]);
    await page.mouse.up();
    assert.equal(await menuHidden(page), true);
  });
});

test('menu labels and shortcut texts are shown as text, never as markup', async () => {
  await withPage({}, async ({ page }) => {
    const label = '<img src=x onerror="window.__hit=1">笔记 & <b>x</b>.md';
    const seen = await page.evaluate((l) => {
      showMenu(10, 10, [{ label: l, kbd: '<i>k</i>', action() {} }]);
      const row = document.querySelector('#ctxmenu .ctx-item');
      return { text: row.querySelector('.ctx-label').textContent, kbd: row.querySelector('.kbd').textContent,
        images: document.querySelectorAll('#ctxmenu img, #ctxmenu b, #ctxmenu i').length };
    }, label);
    assert.deepEqual(seen, { text: label, kbd: '<i>k</i>', images: 0 });
    assert.equal(await page.evaluate(() => window.__hit), undefined);
  });
});

test('the editor menu items act on the editor and the document', async () => {
  await withPage({ host: { files: { '/docs/a.md': 'hello world' } } }, async ({ page, host }) => {
    await host.send('open-external', '/docs/a.md');
    await page.waitForFunction(() => state.path === '/docs/a.md');
    const choose = async (label, start = 0, end = 0) => {
      await page.evaluate(([s, e]) => document.getElementById('editor').setSelectionRange(s, e), [start, end]);
      await rightClickEditor(page);
      await page.locator('#ctxmenu .ctx-item', { hasText: new RegExp(`^${label}`) }).click();
      await page.waitForTimeout(30);
      return page.evaluate(() => {
        const ed = document.getElementById('editor');
        return [ed.value, ed.selectionStart, ed.selectionEnd, document.activeElement.id];
      });
    };
    assert.deepEqual(await choose('剪切', 0, 6), ['world', 0, 0, 'editor']);
    assert.deepEqual(await choose('撤销'), ['hello world', 0, 6, 'editor']);
    assert.deepEqual(await choose('重做'), ['world', 0, 0, 'editor']);
    assert.deepEqual(await choose('全选'), ['world', 0, 5, 'editor']);

    await choose('复制全文');
    assert.equal((await host.clipboard()).text, 'world');
    await choose('打开文件所在文件夹');
    assert.deepEqual((await host.calls('reveal_in_explorer')).map((c) => c.args), [{ path: '/docs/a.md' }]);
  });
});

test('paste replaces the selection with the host clipboard as one undoable edit', async () => {
  await withPage({ host: { clipboard: '新的\r\n两行' } }, async ({ page, host }) => {
    await loadEditor(page, 'keep OLD keep', 5, 8);
    await page.evaluate(() => pasteIntoEditor());
    await page.waitForFunction(() => document.getElementById('editor').value !== 'keep OLD keep');
    const after = await page.evaluate(() => {
      const ed = document.getElementById('editor');
      return [ed.value, ed.selectionStart, state.dirty, document.activeElement.id];
    });
    // Windows line breaks arrive as the editor's own LF.
    assert.deepEqual(after, ['keep 新的\n两行 keep', 10, true, 'editor']);
    assert.equal((await host.calls('read_clipboard_text')).length, 1);

    await page.keyboard.press('Control+Z');
    const undone = await page.evaluate(() => [document.getElementById('editor').value, state.dirty]);
    assert.deepEqual(undone, ['keep OLD keep', false]);
  });
});

test('pasting from an empty clipboard inserts nothing and leaves the document clean', async () => {
  await withPage({ host: { clipboard: '' } }, async ({ page, host }) => {
    await loadEditor(page, 'abc', 1, 2);
    await rightClickEditor(page);
    await page.locator('#ctxmenu .ctx-item', { hasText: /^粘贴/ }).click();
    await page.waitForFunction(async () => window.__fakeHost.calls('read_clipboard_text').length === 1);
    await page.waitForTimeout(30);
    const after = await page.evaluate(() => {
      const ed = document.getElementById('editor');
      return [ed.value, ed.selectionStart, ed.selectionEnd, state.dirty, document.activeElement.id];
    });
    assert.deepEqual(after, ['abc', 1, 2, false, 'editor']);
    assert.equal((await host.calls('read_clipboard_text')).length, 1);
  });
});

test('the menu looks as designed in both themes, with the highlighted row in the accent colour', async () => {
  await withPage({}, async ({ page }) => {
    for (const theme of ['light', 'dark']) {
      const look = await page.evaluate((t) => {
        document.documentElement.dataset.theme = t;
        showMenu(40, 40, [
          { label: '复制', kbd: 'Ctrl+C', action() {} },
          { sep: true },
          { label: '剪切', kbd: 'Ctrl+X', disabled: true, action() {} },
        ]);
        const root = getComputedStyle(document.documentElement);
        const probe = document.createElement('div');
        document.body.append(probe);
        const colour = (name) => { probe.style.color = `var(${name})`; return getComputedStyle(probe).color; };
        const menu = getComputedStyle(document.getElementById('ctxmenu'));
        const item = getComputedStyle(document.querySelector('.ctx-item'));
        const kbd = getComputedStyle(document.querySelector('.ctx-item .kbd'));
        const sep = getComputedStyle(document.querySelector('.ctx-sep'));
        const off = getComputedStyle(document.querySelector('.ctx-item.disabled'));
        const result = {
          menu: [menu.position, menu.zIndex, menu.minWidth, menu.padding, menu.borderRadius, menu.fontSize,
            menu.backgroundColor === colour('--bg'), menu.borderTopColor === colour('--border'),
            menu.boxShadow !== 'none' && root.getPropertyValue('--shadow').trim() !== ''],
          item: [item.height, item.paddingLeft, item.paddingRight, item.borderRadius, kbd.fontSize, kbd.color === colour('--text-faint')],
          sep: [sep.height, sep.marginTop, sep.marginBottom, sep.marginLeft, sep.backgroundColor === colour('--border')],
          disabled: [off.color === colour('--text-faint'), off.pointerEvents],
          accent: colour('--accent'), accentText: colour('--accent-text'),
        };
        probe.remove();
        return result;
      }, theme);
      assert.deepEqual(look.menu, ['fixed', '900', '200px', '5px', '9px', '12.5px', true, true, true], theme);
      assert.deepEqual(look.item, ['30px', '10px', '10px', '6px', '11px', true], theme);
      assert.deepEqual(look.sep, ['1px', '4px', '4px', '6px', true], theme);
      assert.deepEqual(look.disabled, [true, 'none'], theme);

      await page.hover('.ctx-item >> nth=0');
      const hovered = await page.evaluate(() => {
        const row = document.querySelector('.ctx-item');
        const kbd = row.querySelector('.kbd');
        const gap = kbd.getBoundingClientRect().left - row.querySelector('.ctx-label').getBoundingClientRect().right;
        return [getComputedStyle(row).backgroundColor, getComputedStyle(row).color, getComputedStyle(kbd).color, gap >= 24];
      });
      assert.deepEqual(hovered, [look.accent, look.accentText, 'rgba(255, 255, 255, 0.8)', true], theme);
      await page.mouse.move(5, 500);
    }
  });
});
