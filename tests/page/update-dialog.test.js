// The update dialog: the version label, the check and its questions, the progress
// overlay, the failure texts, and the guard that asks before an install would drop
// unsaved documents in any window.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, questions, answer, settle } = require('./harness');

const { withPage } = useBrowser();

const NEWER = { available: true, current: '2.6.5', version: '2.7.0', notes: '修复\n改进', date: '2025-01-02 03:04' };
const isBusy = (page) => page.evaluate(() => document.getElementById('btn-update').classList.contains('busy'));
const bar = (page) => page.evaluate(() => [parseFloat(document.querySelector('.update-bar').style.width),
  document.querySelector('.update-sub').textContent]);

// This window's documents as the workspace would export them.
const exportDocs = (page, docs) => page.evaluate((d) => api.onExport(() => d), docs);

async function startInstall(page) {
  await page.click('#btn-update');
  await page.waitForSelector('.modal-overlay');
  await answer(page, '立即升级');
}

test('the status bar shows the version; the questions of a check carry its texts', async () => {
  await withPage({ host: { answers: { app_version: '2.6.6', check_update: NEWER } } }, async ({ page, host }) => {
    await page.waitForFunction(() => document.getElementById('st-ver').textContent === 'v2.6.6');

    // "稍后": nothing is downloaded; a second click during the run does nothing.
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '发现新版本 v2.7.0', detail: '发布时间：2025-01-02 03:04\n\n修复\n改进', buttons: ['立即升级', '稍后'] }]);
    assert.equal(await isBusy(page), true);
    await page.evaluate(() => document.getElementById('btn-update').click());
    assert.equal((await host.calls('check_update')).length, 1);
    await answer(page, '稍后');
    await settle(page);
    assert.deepEqual(await host.calls('install_update'), []);
    assert.deepEqual(await host.calls('gather_documents'), [], 'no window was asked for its documents');
    assert.equal(await isBusy(page), false);

    await host.setAnswer('check_update', { available: true, current: '2.6.5', version: '3.0.0-rc.1', notes: '', date: '' });
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '发现新版本 v3.0.0-rc.1', detail: null, buttons: ['立即升级', '稍后'] }]);
    await answer(page, '稍后');

    await host.setAnswer('check_update', { available: false, current: '2.6.5', version: '2.6.5', notes: '', date: '' });
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '已是最新版本', detail: null, buttons: ['好'] }]);
    await answer(page, '好');

    await host.setFailure('check_update', '检查更新失败：Could not fetch a valid release JSON from the remote');
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '检查更新失败', detail: '检查更新失败：Could not fetch a valid release JSON from the remote', buttons: ['好'] }]);
    await answer(page, '好');
    await settle(page);
    assert.equal(await isBusy(page), false);
  });
});

test('the install sends the confirmed version and shows its progress; a failure closes it with the host\'s text', async () => {
  await withPage({ host: { answers: { check_update: NEWER }, held: ['install_update'] } }, async ({ page, host }) => {
    await exportDocs(page, [{ path: '/d/a.md', name: 'a.md', text: 'x', eol: '\n', dirty: false }]);
    await startInstall(page);
    await page.waitForFunction(() => window.__fakeHost.heldCount('install_update') === 1);
    assert.deepEqual((await host.calls('install_update'))[0].args, { version: '2.7.0' });
    assert.deepEqual(await questions(page), [], 'nothing unsaved: no question before the install');
    assert.equal(await page.evaluate(() => document.querySelector('.update-progress div div').textContent), '正在升级到 v2.7.0…');
    assert.deepEqual(await bar(page), [6, '正在下载…']);
    await host.send('update-progress', { downloaded: 3145728, total: null });
    assert.deepEqual(await bar(page), [6, '3.0 MB']);
    await host.send('update-progress', { downloaded: 5242880, total: 10485760 });
    assert.deepEqual(await bar(page), [50, '5.0 / 10.0 MB']);
    await host.send('update-progress', { downloaded: 1048576, total: null });
    assert.deepEqual(await bar(page), [50, '1.0 MB'], 'without a length the bar keeps its width');
    await host.send('update-progress', { downloaded: 20000000, total: 10485760 });
    assert.deepEqual(await bar(page), [100, '19.1 / 10.0 MB']);

    await host.setFailure('install_update', '下载或安装失败：The signature verification failed');
    await host.release('install_update');
    await page.waitForFunction(() => !document.querySelector('.update-progress') && document.querySelector('.modal-overlay'));
    assert.deepEqual(await questions(page), [{ message: '升级失败', detail: '下载或安装失败：The signature verification failed', buttons: ['好'] }]);
    assert.equal(await host.listening('update-progress'), 0, 'the progress listener is stopped');
    await answer(page, '好');
    await settle(page);
    assert.equal(await isBusy(page), false);
  });
});

test('unsaved documents in any window are asked about before anything is installed', async () => {
  // The other window hands over its documents when the host gathers them.
  const others = [{ label: 'win-1', docs: [{ path: '/d/b.md', name: 'b.md', text: 'b', dirty: true }, { path: null, name: null, text: '', dirty: false }] }];
  await withPage({ host: { answers: { check_update: NEWER }, others, held: ['install_update'] } }, async ({ page, host }) => {
    await exportDocs(page, [{ path: '/d/a.md', name: 'a.md', dirty: true }, { path: null, name: null, dirty: true },
      { path: '/d/c.md', name: 'c.md', dirty: false }]);

    await startInstall(page);
    await page.waitForFunction(() => document.querySelector('.modal-message') && document.querySelector('.modal-message').textContent === '有未保存的文档');
    assert.equal((await host.calls('gather_documents')).length, 1);
    assert.deepEqual(await questions(page), [{
      message: '有未保存的文档',
      detail: '升级时程序会关闭，未保存的更改将会丢失。请先保存，或选择不保存继续升级。\n\n本窗口：a.md、未命名\n窗口 win-1：b.md',
      buttons: ['不保存，继续升级', '取消'],
    }]);
    assert.deepEqual(await host.emitted('mig:release'), [], 'the other windows stay held while the user decides');
    await answer(page, '取消');
    await settle(page);
    assert.deepEqual(await host.calls('install_update'), []);
    assert.equal(await page.evaluate(() => document.querySelector('.update-progress')), null);
    assert.equal(await isBusy(page), false);
    assert.deepEqual((await host.emitted('mig:release')).map((e) => e.payload), [{ from: 'main' }], 'editing is handed back');

    // Deliberately discarding goes on with the install.
    await startInstall(page);
    await page.waitForFunction(() => document.querySelector('.modal-message') && document.querySelector('.modal-message').textContent === '有未保存的文档');
    await answer(page, '不保存，继续升级');
    await page.waitForFunction(() => window.__fakeHost.heldCount('install_update') === 1);
    assert.deepEqual((await host.calls('install_update'))[0].args, { version: '2.7.0' });
  });
});

test('when a window does not hand over its documents, the user is asked and nothing is installed unless confirmed', async () => {
  await withPage({ host: { answers: { check_update: NEWER }, failures: { gather_documents: '窗口 win-1 没有及时交出文档' } } }, async ({ page, host }) => {
    await exportDocs(page, []);
    await startInstall(page);
    await page.waitForFunction(() => document.querySelector('.modal-message') && document.querySelector('.modal-message').textContent === '有未保存的文档');
    assert.deepEqual(await questions(page), [{
      message: '有未保存的文档',
      detail: '升级时程序会关闭，未保存的更改将会丢失。请先保存，或选择不保存继续升级。\n\n未能确认各窗口的文档都已保存：窗口 win-1 没有及时交出文档',
      buttons: ['不保存，继续升级', '取消'],
    }]);
    await answer(page, '取消');
    await settle(page);
    assert.deepEqual(await host.calls('install_update'), []);
    assert.deepEqual((await host.emitted('mig:release')).map((e) => e.payload), [{ from: 'main' }], 'editing is handed back');

    // Without an export handler this window itself does not answer: the gathering runs out
    // its bound and the user is asked all the same.
    await page.evaluate(() => window.__fakeHost.clearFailure('gather_documents'));
    await page.evaluate(() => { api.onExport(null); api.setDirty(false); });
    await startInstall(page);
    await page.waitForFunction(() => document.querySelector('.modal-message') && document.querySelector('.modal-message').textContent === '有未保存的文档', null, { timeout: 8000 });
    assert.match((await questions(page))[0].detail, /未能确认各窗口的文档都已保存：窗口 main 没有及时交出文档$/);
    await answer(page, '取消');
    await settle(page);
    assert.deepEqual(await host.calls('install_update'), []);
    assert.equal((await host.emitted('mig:release')).length, 2);
  });
});
