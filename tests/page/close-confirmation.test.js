// Closing a window: the host holds the close request and announces it; the page
// asks about every unsaved tab in turn and closes only when none is left.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, typeInEditor, questions, answer, tabLabels, nextFrames, settle } = require('./harness');

const session = useBrowser();

const withWorkspace = session.withWorkspace;

const ASK = (name) => ({ message: `「${name}」还有未保存的修改`, detail: '是否先保存再退出？', buttons: ['取消', '不保存', '保存'] });

// Two tabs with unsaved edits: a.md (first) and an untitled one (current).
async function twoUnsavedTabs(page) {
  await page.evaluate(() => doOpenPath('/d/a.md'));
  await page.waitForFunction(() => state.path === '/d/a.md');
  await nextFrames(page);
  await page.evaluate(() => editorEl.setSelectionRange(1, 1));
  await typeInEditor(page, '1');
  const asked = page.evaluate(() => doNew());
  await page.waitForSelector('.modal-overlay');
  await answer(page, '新建');
  await asked;
  await typeInEditor(page, '草稿');
}

const closed = (page) => page.evaluate(() => window.__fakeHost.closed);

test('with nothing unsaved the window closes at once; a notice for another window is not ours', async () => {
  await withWorkspace({ host: { label: 'win-2' } }, async ({ page, host }) => {
    await typeInEditor(page, 'x');
    await host.send('close-confirm', 'main');
    await settle(page, 50);
    assert.deepEqual(await questions(page), []);
    await page.keyboard.press('Backspace');
    await host.send('close-confirm', 'win-2');
    await page.waitForFunction(() => window.__fakeHost.closed);
    assert.deepEqual(await questions(page), []);
    assert.equal((await host.calls('force_close')).length, 1);
  });
});

test('every unsaved tab is asked about in turn, and "取消" at any point keeps the window and its edits', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': 'A' } } }, async ({ page, host }) => {
    await twoUnsavedTabs(page);
    await host.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [ASK('a.md')]);
    await answer(page, '不保存');
    await page.waitForFunction(() => document.querySelector('.modal-message')?.textContent.includes('未命名'));
    assert.deepEqual(await questions(page), [ASK('未命名')]);
    await answer(page, '取消');
    await settle(page, 50);
    assert.equal(await closed(page), false);
    assert.deepEqual(await tabLabels(page), [['a.md', false, true], ['未命名', true, true]]);
    assert.deepEqual(await page.evaluate(() => [state.tabs[0].text, editorEl.value]), ['A1', '草稿']);

    // Letting both go closes the window without writing anything.
    await host.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    await answer(page, '不保存');
    await page.waitForFunction(() => document.querySelector('.modal-message')?.textContent.includes('未命名'));
    await answer(page, '不保存');
    await page.waitForFunction(() => window.__fakeHost.closed);
    assert.deepEqual(await host.calls('save_file'), []);
  });
});

test('"保存" shows and saves each tab; a dismissed dialog keeps the window open on that document', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': 'A' } } }, async ({ page, host }) => {
    await twoUnsavedTabs(page);
    await host.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    // A keystroke of the last moment, in the current tab, while the question is open.
    await page.keyboard.type('!');
    await answer(page, '保存');
    await page.waitForFunction(() => document.querySelector('.modal-message')?.textContent.includes('未命名'));
    assert.equal(await host.readFile('/d/a.md'), 'A1', 'the file tab was written without a dialog');
    await answer(page, '保存');
    await settle(page, 50);
    // The untitled tab needs the save dialog; none is answered, so the window stays on it.
    assert.deepEqual((await host.calls('save_file')).map((c) => [c.args.saveAs, c.args.currentPath]),
      [[false, '/d/a.md'], [true, null]]);
    assert.equal(await closed(page), false);
    assert.deepEqual(await tabLabels(page), [['a.md', false, false], ['未命名', true, true]]);

    await host.queueDialog('/d/draft.md');
    await host.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [ASK('未命名')]);
    await answer(page, '保存');
    await page.waitForFunction(() => window.__fakeHost.closed);
    assert.equal(await host.readFile('/d/draft.md'), '草稿!');
  });
});

test('a second close request while the questions run adds no second question', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': 'A' } } }, async ({ page, host }) => {
    await twoUnsavedTabs(page);
    await host.send('close-confirm', 'main');
    await page.waitForSelector('.modal-overlay');
    await host.send('close-confirm', 'main');
    await settle(page, 50);
    assert.equal((await questions(page)).length, 1);
    await answer(page, '取消');
    await settle(page, 50);
    assert.deepEqual(await questions(page), []);
    assert.equal(await closed(page), false);
  });
});
