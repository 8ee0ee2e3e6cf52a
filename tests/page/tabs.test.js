// Tabs: which tab an opened file goes to, switching with scroll and caret kept,
// closing with its question, the blank placeholder and the welcome tab.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, typeInEditor, questions, answer, tabLabels, nextFrames, settle } = require('./harness');

const session = useBrowser();

const withWorkspace = session.withWorkspace;

const FILES = { '/d/a.md': 'A', '/d/b.md': 'B', '/d/c.md': 'C', '/x/a.md': 'other A' };

async function openFiles(page, paths) {
  for (const p of paths) {
    await page.evaluate((path) => doOpenPath(path), p);
    await page.waitForFunction((path) => state.path === path, p);
  }
  await nextFrames(page);
}

const names = (page) => page.evaluate(() => state.tabs.map((t) => t.name || '未命名'));
const current = (page) => page.evaluate(() => currentTab().name || '未命名');

test('a tab is a plain record with a fresh key, filled from the document', async () => {
  await withWorkspace({}, async ({ page }) => {
    const made = await page.evaluate(() => [
      makeTab({ text: 'x', path: '/d/a.md', name: 'a.md', eol: '\r\n', isWelcome: false }),
      makeTab({ path: '', name: '', isWelcome: true }),
      makeTab(),
    ]);
    const { key, ...rest } = made[0];
    assert.match(key, /^tab-\d{13}-[0-9a-z]{1,5}$/);
    assert.deepEqual(Object.keys(made[0]), ['key', 'path', 'name', 'text', 'eol', 'dirty', 'lastSaved', 'editorScroll', 'previewScroll', 'cursor']);
    assert.deepEqual(rest, { path: '/d/a.md', name: 'a.md', text: 'x', eol: '\r\n', dirty: false, lastSaved: 'x', editorScroll: 0, previewScroll: 0, cursor: 0 });
    assert.deepEqual({ ...made[1], key: null }, { key: null, path: null, name: null, text: '', eol: '\n', dirty: false, lastSaved: '', editorScroll: 0, previewScroll: 0, cursor: 0, isWelcome: true });
    assert.notEqual(made[1].key, made[2].key);
  });
});

test('opened files replace the blank placeholder, go last otherwise, and an open file is shown with its edits', async () => {
  await withWorkspace({ host: { files: FILES } }, async ({ page }) => {
    await openFiles(page, ['/d/a.md']);
    assert.deepEqual(await names(page), ['a.md'], 'the untouched blank tab gave way');
    await openFiles(page, ['/d/b.md']);
    await page.evaluate(() => editorEl.setSelectionRange(1, 1));
    await typeInEditor(page, '!');
    await openFiles(page, ['/d/a.md', '/d/b.md']);
    assert.deepEqual(await names(page), ['a.md', 'b.md']);
    assert.deepEqual(await page.evaluate(() => [editorEl.value, state.dirty]), ['B!', true]);

    // Same name in another folder: same label, the full paths tell them apart.
    await openFiles(page, ['/x/a.md']);
    const tips = await page.evaluate(() => [...document.querySelectorAll('#tabbar .tab')].map((t) => [t.textContent, t.title]));
    assert.deepEqual(tips, [['a.md', '/d/a.md'], ['b.md', '/d/b.md'], ['a.md', '/x/a.md']]);
  });
});

test('a placeholder in the middle is replaced in place; an edited or welcome tab never is', async () => {
  await withWorkspace({ host: { files: FILES }, storage: { 'md-editor-welcome-closed': null } }, async ({ page }) => {
    await page.evaluate(() => {
      const welcome = makeTab({ text: '# 欢迎', isWelcome: true });
      state.tabs = [welcome];
      activateTab(welcome);
    });
    await openFiles(page, ['/d/a.md']);
    assert.deepEqual(await page.evaluate(() => state.tabs.map((t) => [t.name, Boolean(t.isWelcome)])),
      [[null, true], ['a.md', false]]);

    await page.evaluate(() => {
      const blank = makeTab({ text: '' });
      const typed = makeTab({ text: '' });
      typed.dirty = true; // emptied by the user, but not the text it was loaded with
      typed.lastSaved = 'was here';
      state.tabs.splice(1, 0, typed, blank);
      renderTabs();
    });
    await openFiles(page, ['/d/b.md']);
    assert.deepEqual(await names(page), ['未命名', '未命名', 'b.md', 'a.md']);
    assert.equal(await current(page), 'b.md');
  });
});

test('closing picks the neighbour before, or the new first tab, and the last close leaves a blank tab', async () => {
  const CASES = [
    // [tabs opened, current, closed, tabs left, current after]
    [['a', 'b', 'c'], 'c', 'c', ['a', 'b'], 'b'],
    [['a', 'b', 'c'], 'b', 'b', ['a', 'c'], 'a'],
    [['a', 'b', 'c'], 'a', 'a', ['b', 'c'], 'b'],
    [['a', 'b', 'c'], 'c', 'a', ['b', 'c'], 'c'],
    [['a'], 'a', 'a', ['未命名'], '未命名'],
  ];
  for (const [open, cur, close, left, after] of CASES) {
    await withWorkspace({ host: { files: FILES } }, async ({ page }) => {
      await openFiles(page, open.map((n) => `/d/${n}.md`));
      await page.evaluate((n) => restoreTab(state.tabs.find((t) => t.name === `${n}.md`)), cur);
      await page.evaluate((n) => closeTab(state.tabs.find((t) => t.name === `${n}.md`).key), close);
      const label = (n) => (n === '未命名' ? n : `${n}.md`);
      assert.deepEqual(await names(page), left.map(label), `close ${close} of ${open} at ${cur}`);
      assert.equal(await current(page), label(after));
      assert.equal(await page.evaluate(() => editorEl.value), after === '未命名' ? '' : after.toUpperCase());
    });
  }
  await withWorkspace({}, async ({ page }) => {
    await page.evaluate(() => closeTab('no-such-key'));
    await page.evaluate(() => closeTab(state.activeKey));
    assert.deepEqual(await tabLabels(page), [['未命名', true, false]]);
    assert.equal(await page.evaluate(() => window.__fakeHost.closed), false);
  });
});

test('closing an unsaved tab asks; "取消" keeps it with its edits', async () => {
  await withWorkspace({ host: { files: FILES } }, async ({ page, host }) => {
    await openFiles(page, ['/d/a.md', '/d/b.md']);
    await typeInEditor(page, '改');
    // The cross of the tab, as the user clicks it.
    await page.click('#tabbar .tab.active .tab-close');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '「b.md」尚未保存', detail: '关闭标签会丢失这些修改，是否继续？', buttons: ['关闭', '取消'] }]);
    await answer(page, '取消');
    await settle(page);
    assert.deepEqual(await tabLabels(page), [['a.md', false, false], ['b.md', true, true]]);
    assert.equal(await page.evaluate(() => editorEl.value), '改B');

    await page.click('#tabbar .tab.active .tab-close');
    await page.waitForSelector('.modal-overlay');
    await answer(page, '关闭');
    await settle(page);
    assert.deepEqual(await tabLabels(page), [['a.md', true, false]]);
    assert.equal(await host.title(), 'a.md — Norvane Markdown');
  });
});

test('the welcome tab remembers being closed, but not when the close is cancelled', async () => {
  await withWorkspace({ storage: { 'md-editor-welcome-closed': null } }, async ({ page }) => {
    const flag = () => page.evaluate(() => localStorage.getItem('md-editor-welcome-closed'));
    await page.evaluate(() => {
      const welcome = makeTab({ text: '# 欢迎', isWelcome: true });
      state.tabs = [welcome];
      activateTab(welcome);
    });
    await page.evaluate(() => editorEl.setSelectionRange(0, 0));
    await typeInEditor(page, 'x');
    const closing = page.evaluate(() => closeTab(state.activeKey));
    await page.waitForSelector('.modal-overlay');
    await answer(page, '取消');
    await closing;
    assert.equal(await flag(), null);
    await page.keyboard.press('Backspace');
    await page.evaluate(() => closeTab(state.activeKey));
    assert.equal(await flag(), '1');
    assert.deepEqual(await tabLabels(page), [['未命名', true, false]]);
  });
});

test('switching back to a tab restores its scroll offsets and caret; a caret past the end lands at the end', async () => {
  const long = Array.from({ length: 300 }, (_, i) => `line ${i}`).join('\n');
  await withWorkspace({ host: { files: { '/d/long.md': long, '/d/b.md': 'B' } } }, async ({ page }) => {
    await openFiles(page, ['/d/long.md']);
    await page.evaluate(() => { editorEl.setSelectionRange(1234, 1234); editorEl.scrollTop = 900; });
    await nextFrames(page);
    // Whatever the preview shows now (scroll synchronisation may have moved it) is what must come back.
    const left = await page.evaluate(() => [editorEl.scrollTop, previewEl.scrollTop]);
    assert.ok(left[0] > 0 && left[1] > 0);
    await openFiles(page, ['/d/b.md']);
    assert.deepEqual(await page.evaluate(() => [editorEl.scrollTop, previewEl.scrollTop]), [0, 0]);
    await page.click('#tabbar .tab:first-child');
    await page.waitForFunction(() => editorEl.selectionStart === 1234);
    await settle(page, 50);
    const back = await page.evaluate(() => [editorEl.scrollTop, previewEl.scrollTop, document.activeElement.id, stCursor.textContent]);
    assert.deepEqual(back.slice(0, 3), [...left, 'editor']);
    assert.match(back[3], /^第 \d+ 行/);

    await page.evaluate(() => { state.tabs[1].cursor = 99; restoreTab(state.tabs[1]); });
    await page.waitForFunction(() => editorEl.value === 'B' && editorEl.selectionStart === 1);
  });
});

test('the tab bar draws each tab with its mark, name and close button, and clicks switch tabs', async () => {
  await withWorkspace({ host: { files: FILES } }, async ({ page, host }) => {
    await openFiles(page, ['/d/a.md', '/d/b.md']);
    await typeInEditor(page, '*');
    const markup = await page.evaluate(() => {
      const tab = document.querySelector('#tabbar .tab.active');
      return {
        parts: [...tab.children].map((c) => c.className),
        key: tab.dataset.key === state.activeKey,
        close: [tab.querySelector('.tab-close').dataset.close === state.activeKey, tab.querySelector('.tab-close').title],
        icon: tab.querySelector('.tab-close svg path').getAttribute('d').slice(0, 20),
      };
    });
    assert.deepEqual(markup, { parts: ['tab-dot', 'tab-name', 'tab-close'], key: true, close: [true, '关闭标签'], icon: 'M3.4 2.6L8 7.2l4.6-4' });

    const look = await page.evaluate(() => {
      const css = (el) => getComputedStyle(el);
      const bar = document.getElementById('tabbar');
      const [first, second] = bar.querySelectorAll('.tab');
      return {
        bar: [bar.getBoundingClientRect().height, css(bar).overflowX],
        widths: [css(first).minWidth, css(first).maxWidth],
        dots: [css(first.querySelector('.tab-dot')).opacity, css(second.querySelector('.tab-dot')).opacity],
        active: css(second).borderTopColor,
      };
    });
    assert.deepEqual(look.bar, [32, 'auto']);
    assert.deepEqual(look.widths, ['118px', '230px']);
    assert.deepEqual(look.dots, ['0', '1']);

    await page.click('#tabbar .tab:first-child .tab-name');
    assert.deepEqual(await tabLabels(page), [['a.md', true, false], ['b.md', false, true]]);
    assert.equal(await host.title(), 'a.md — Norvane Markdown');
    await page.click('#tabbar .tab:first-child');
    assert.equal(await current(page), 'a.md');
    await page.click('#tabbar .tab:nth-child(2)');
    assert.deepEqual(await page.evaluate(() => [editorEl.value, state.dirty, stDirty.hidden]), ['*B', true, false]);
    assert.equal(await host.title(), '● b.md — Norvane Markdown');

    // Saving the tab hides its dot.
    await page.evaluate(() => doSave(false));
    assert.deepEqual(await tabLabels(page), [['a.md', false, false], ['b.md', true, false]]);
  });
});

test('activating a tab scrolls an overflowing tab bar just enough to show it whole', async () => {
  const many = Object.fromEntries(Array.from({ length: 16 }, (_, i) => [`/d/file-${i}.md`, `${i}`]));
  await withWorkspace({ host: { files: many } }, async ({ page }) => {
    const inView = () => page.evaluate(() => {
      const bar = tabbarEl.getBoundingClientRect();
      const tab = tabbarEl.querySelector('.tab.active').getBoundingClientRect();
      return [tabbarEl.scrollWidth > tabbarEl.clientWidth, tab.left >= bar.left - 0.5 && tab.right <= bar.right + 0.5];
    });
    await openFiles(page, Object.keys(many));
    assert.deepEqual(await inView(), [true, true], 'a tab opened last');
    await page.evaluate(() => restoreTab(state.tabs[0]));
    assert.deepEqual(await inView(), [true, true], 'the first tab');
    assert.equal(await page.evaluate(() => tabbarEl.scrollLeft), 0);
    await page.evaluate(() => restoreTab(state.tabs[9]));
    assert.deepEqual(await inView(), [true, true], 'a tab in the middle');
    // The window and its other parts did not move.
    assert.deepEqual(await page.evaluate(() => [document.scrollingElement.scrollTop, document.querySelector('.app').scrollTop]), [0, 0]);
  });
});

test('in one window per document the tab logic steps aside and the bar is hidden', async () => {
  await withWorkspace({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      state.openMode = 'windows';
      const before = JSON.stringify(state.tabs);
      const handled = openTab({ path: '/d/a.md', name: 'a.md', text: 'A', eol: '\n' });
      renderTabs();
      return { handled, same: JSON.stringify(state.tabs) === before, hidden: document.getElementById('tabbar').hidden };
    });
    assert.deepEqual(seen, { handled: false, same: true, hidden: true });
  });
});
