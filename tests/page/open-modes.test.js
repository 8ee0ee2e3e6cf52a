// Open modes: the mode button, the hold on editing while a switch runs, the way a
// failed switch puts everything back, and taking documents over from other windows.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, typeInEditor, tabLabels, recordToasts, toasts, nextFrames, settle, questions, answer } = require('./harness');

const session = useBrowser();
const withWorkspace = session.withWorkspace;

const FILES = { '/d/a.md': 'A', '/d/b.md': 'B' };

async function openFiles(page, paths) {
  for (const p of paths) {
    await page.evaluate((path) => doOpenPath(path), p);
    await page.waitForFunction((path) => state.path === path, p);
  }
}

// What the user sees of the mode and whether editing is held.
const modeView = (page) => page.evaluate(() => ({
  mode: state.openMode,
  stored: localStorage.getItem('md-editor-open-mode'),
  label: document.getElementById('openmode-label').textContent,
  tip: document.getElementById('btn-openmode').title,
  tabbar: !document.getElementById('tabbar').hidden,
  held: [editorEl.readOnly, document.getElementById('btn-openmode').disabled],
}));

const TABS_VIEW = { mode: 'tabs', stored: 'tabs', label: '标签', tip: '当前：标签页模式（点此改为独立窗口）', tabbar: true };
const WINDOWS_VIEW = { mode: 'windows', stored: 'windows', label: '窗口', tip: '当前：独立窗口模式（点此改为标签页）', tabbar: false };

test('a click switches the mode at once and holds every edit until the windows have moved', async () => {
  await withWorkspace({ host: { files: FILES } }, async ({ page, host }) => {
    await openFiles(page, ['/d/a.md', '/d/b.md']);
    await host.hold('migrate_apply');
    await page.click('#btn-openmode');
    await page.waitForFunction(() => window.__fakeHost.heldCount('migrate_apply') === 1);
    assert.deepEqual(await modeView(page), { ...WINDOWS_VIEW, held: [true, true] });

    // Nothing typed, pasted or clicked changes the documents on their way.
    await typeInEditor(page, 'lost');
    await page.evaluate(() => insertEditorText('pasted'));
    await page.evaluate(() => { state.openMode = 'tabs'; renderTabs(); });
    await page.click('#tabbar .tab:first-child', { force: true });
    await page.evaluate(() => { state.openMode = 'windows'; renderTabs(); });
    assert.deepEqual(await page.evaluate(() => [editorEl.value, state.path, state.dirty]), ['B', '/d/b.md', false]);
    const [apply] = await host.calls('migrate_apply');
    assert.deepEqual(apply.args.docs.map((d) => d.path), ['/d/a.md', '/d/b.md']);

    await host.release('migrate_apply');
    await page.waitForFunction(() => !editorEl.readOnly);
    assert.deepEqual(await modeView(page), { ...WINDOWS_VIEW, held: [false, false] });
  });
});

test('a switch that does not come through puts mode, label, tab bar and stored choice back', async () => {
  const CASES = [
    // [command that fails, its text, whether migrate_apply was still called]
    ['gather_documents', '窗口 win-1 没有及时交出文档', false],
    ['migrate_apply', '窗口 main 无法接收文档，文档保持原样', true],
  ];
  for (const [command, why, applied] of CASES) {
    await withWorkspace({ host: { files: FILES } }, async ({ page, host }) => {
      await openFiles(page, ['/d/a.md']);
      await recordToasts(page);
      await host.setFailure(command, why);
      await page.click('#btn-openmode');
      await page.waitForFunction(() => !editorEl.readOnly);
      assert.deepEqual(await modeView(page), { ...TABS_VIEW, held: [false, false] }, command);
      assert.deepEqual(await toasts(page), [`切换失败：${why}`]);
      assert.equal((await host.calls('migrate_apply')).length > 0, applied);
      assert.deepEqual((await host.emitted('mig:release')).length, 1, 'the other windows get their editing back');
      assert.deepEqual(await tabLabels(page), [['a.md', true, false]]);
    });
  }
});

test('another window\'s switch holds this window\'s editing until it is released', async () => {
  await withWorkspace({}, async ({ page, host }) => {
    await typeInEditor(page, 'draft');
    await host.send('mig:request', { from: 'win-1', gathering: 'g-9' });
    await settle(page);
    const [report] = await host.calls('report_documents');
    assert.equal(report.args.gathering, 'g-9');
    assert.deepEqual(report.args.docs.map((d) => [d.text, d.dirty, d.cursor]), [['draft', true, 5]]);
    assert.deepEqual((await modeView(page)).held, [true, true]);
    await typeInEditor(page, ' more');
    assert.equal(await page.evaluate(() => editorEl.value), 'draft');
    await host.send('mig:release', { from: 'win-1' });
    assert.deepEqual((await modeView(page)).held, [false, false]);
  });
});

test('documents taken over as tabs keep their text, mark, ending, caret and scroll, with new keys', async () => {
  const long = Array.from({ length: 200 }, (_, i) => `line ${i}`).join('\n');
  const docs = [
    { key: 'tab-1-a', path: null, name: null, text: 'welcome', eol: '\n', dirty: false, lastSaved: 'welcome', editorScroll: 0, previewScroll: 0, cursor: 0, isWelcome: true },
    { key: 'tab-1-b', path: '/d/c.md', name: 'c.md', text: long, eol: '\r\n', dirty: true, lastSaved: 'old', editorScroll: 400, previewScroll: 0, cursor: 12 },
    { path: null, name: null, text: 'untitled' },
  ];
  await withWorkspace({}, async ({ page, host }) => {
    await recordToasts(page);
    await host.send('mig:adopt-tabs', { docs });
    await nextFrames(page);
    assert.deepEqual(await toasts(page), ['已合并为 3 个标签']);
    assert.deepEqual(await tabLabels(page), [['未命名', true, false], ['c.md', false, true], ['未命名', false, false]]);
    const tabs = await page.evaluate(() => state.tabs);
    assert.ok(tabs.every((t, i) => !docs[i].key || t.key !== docs[i].key), 'keys are new');
    assert.equal(tabs[0].isWelcome, true);
    assert.deepEqual({ ...tabs[2], key: null }, { key: null, path: null, name: null, text: 'untitled', eol: '\n', dirty: false,
      lastSaved: 'untitled', editorScroll: 0, previewScroll: 0, cursor: 0 });
    await page.click('#tabbar .tab:nth-child(2)');
    await nextFrames(page);
    assert.deepEqual(await page.evaluate(() => [state.eol, state.dirty, state.lastSaved, editorEl.selectionStart, editorEl.scrollTop > 0]),
      ['\r\n', true, 'old', 12, true]);

    // One document for this window alone: no notice, the tab list is that document.
    await host.send('mig:adopt-doc', docs[1]);
    assert.deepEqual(await tabLabels(page), [['c.md', true, true]]);
    await host.send('mig:adopt-tabs', { docs: [] });
    await host.send('mig:adopt-doc', null);
    assert.deepEqual(await tabLabels(page), [['c.md', true, true]]);
    assert.deepEqual(await toasts(page), ['已合并为 3 个标签']);
  });
});

test('a byte-order mark and a file that was not UTF-8 travel with their documents between windows', async () => {
  const docs = [
    { path: '/d/bom.md', name: 'bom.md', text: 'b', eol: '\r\n', dirty: true, lastSaved: '', bom: true },
    { path: '/d/gbk.txt', name: 'gbk.txt', text: '\uFFFD', eol: '\n', dirty: true, lastSaved: '', lossy: true },
  ];
  const host = { files: { '/d/bom.md': '\uFEFF', '/d/gbk.txt': '\uFFFD' } };
  await withWorkspace({ host }, async ({ page, host: fake }) => {
    await fake.send('mig:adopt-tabs', { docs });
    await nextFrames(page);
    // Handed on again, each copy says what it carried in.
    await fake.send('mig:request', { from: 'win-1', gathering: 'g-3' });
    await page.waitForFunction(async () => (await window.__fakeHost.calls('report_documents')).length === 1);
    const [report] = await fake.calls('report_documents');
    assert.deepEqual(report.args.docs.map((d) => [d.path, d.bom, d.lossy]),
      [['/d/bom.md', true, undefined], ['/d/gbk.txt', undefined, true]]);
    await fake.send('mig:release', { from: 'win-1' });

    // Saving keeps the mark; overwriting the other file asks first.
    await page.evaluate(() => doSave(false));
    assert.equal(await fake.readFile('/d/bom.md'), '\uFEFFb');
    await page.evaluate(() => activateTab(state.tabs[1]));
    const saving = page.evaluate(() => doSave(false));
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual((await questions(page)).map((q) => q.message), ['此文件不是 UTF-8 编码']);
    await answer(page, '取消');
    assert.deepEqual(await saving, { ok: false, canceled: true });
    assert.equal(await fake.readFile('/d/gbk.txt'), '\uFFFD');
  });
});

test('switching back to tabs keeps the hold until the documents have arrived', async () => {
  await withWorkspace({ storage: { 'md-editor-open-mode': 'windows' } }, async ({ page, host }) => {
    assert.deepEqual(await modeView(page), { ...WINDOWS_VIEW, held: [false, false] });
    await page.click('#btn-openmode');
    await page.waitForFunction(async () => (await window.__fakeHost.calls('migrate_apply')).length === 1);
    await settle(page, 100);
    assert.deepEqual(await modeView(page), { ...TABS_VIEW, held: [true, true] });
    const [apply] = await host.calls('migrate_apply');
    await host.send('mig:adopt-tabs', { docs: apply.args.docs });
    await page.waitForFunction(() => !editorEl.readOnly);
    assert.deepEqual(await modeView(page), { ...TABS_VIEW, held: [false, false] });
  });
});
