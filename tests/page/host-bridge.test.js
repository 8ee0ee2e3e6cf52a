// The host bridge: the page API object over the host's commands, the window
// title, the in-page question, page commands, close notices, drops, the
// gathering of documents for a change of open mode and the update check.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, questions, answer, settle } = require('./harness');

const session = useBrowser();

const withPage = session.withPage;

test('the title shows the mark, the base name or "未命名", and is renewed only on request', async () => {
  const CASES = [
    // [path given to syncDoc, dirty flag given to setDirty, title]
    [null, false, '未命名 — Norvane Markdown'],
    ['C:\\Users\\me\\笔记.md', true, '● 笔记.md — Norvane Markdown'],
    ['/home/me/docs/', false, 'docs — Norvane Markdown'],
    ['C:\\notes\\\\', 'yes', '● notes — Norvane Markdown'],
    ['', 0, '未命名 — Norvane Markdown'],
    ['\\\\//', 1, '● 未命名 — Norvane Markdown'],
    ['a/b\\c.txt', null, 'c.txt — Norvane Markdown'],
  ];
  await withPage({}, async ({ page, host }) => {
    // Start-up loads a clean untitled document: the window keeps its first title.
    assert.deepEqual(await host.titles(), []);
    for (const [path, dirty, title] of CASES) {
      await page.evaluate(([p, d]) => { api.syncDoc(p); api.setDirty(d); }, [path, dirty]);
      assert.equal(await host.title(), title, JSON.stringify([path, dirty]));
    }
  });
});

test('api.save sends the request as the host reads it and takes a saved path into the title', async () => {
  const host = { files: { '/d/a.md': 'old' }, dialogs: ['/d/new.md'] };
  await withPage({ host }, async ({ page, host: fake }) => {
    const results = await page.evaluate(async () => {
      api.syncDoc('/d/a.md');
      api.setDirty(true);
      const direct = await api.save({ content: 'x\ny', eol: '' });
      api.setDirty(true);
      const saveAs = await api.save({ content: 'z', saveAs: 'yes', eol: '\r\n' });
      api.setDirty(true);
      const dismissed = await api.save({ content: 'w', saveAs: true, eol: '\n' });
      return { direct, saveAs, dismissed };
    });
    const sent = (await fake.calls('save_file')).map((c) => c.args);
    assert.deepEqual(sent, [
      { content: 'x\ny', saveAs: false, eol: '\n', currentPath: '/d/a.md' },
      { content: 'z', saveAs: true, eol: '\r\n', currentPath: '/d/a.md' },
      { content: 'w', saveAs: true, eol: '\n', currentPath: '/d/new.md' },
    ]);
    assert.deepEqual(results.direct, { ok: true, path: '/d/a.md', name: 'a.md', text: '', eol: '\n' });
    assert.deepEqual(results.dismissed, { ok: false, canceled: true });
    // A dismissed dialog leaves the title as it was: still marked, still new.md.
    assert.equal(await fake.title(), '● new.md — Norvane Markdown');
    assert.equal(await fake.readFile('/d/new.md'), 'z');

    await fake.setFailure('save_file', 'invalid args `content` for command `save_file`: boom');
    const rejected = await page.evaluate(() => api.save({ content: 'v' }).then(() => 'resolved', (e) => e));
    assert.equal(rejected, 'invalid args `content` for command `save_file`: boom');
    assert.equal(await fake.title(), '● new.md — Norvane Markdown');
  });
});

test('every member calls its command with its arguments and passes answers and rejections through', async () => {
  const MEMBERS = [
    // [member, argument, command, arguments sent]
    ['open', undefined, 'open_file_dialog', {}],
    ['openPath', '/d/a.md', 'read_text_file', { path: '/d/a.md' }],
    ['readFileText', '/d/a.md', 'read_text_file', { path: '/d/a.md' }],
    ['revealPath', '/d/a.md', 'reveal_in_explorer', { path: '/d/a.md' }],
    ['copyFile', '/d/a.md', 'copy_file_to_clipboard', { path: '/d/a.md' }],
    ['readClipboard', undefined, 'read_clipboard_text', {}],
    ['writeClipboard', '剪贴', 'write_clipboard_text', { text: '剪贴' }],
    ['openExternal', 'https://example.com/', 'open_external', { url: 'https://example.com/' }],
    ['dirOpen', undefined, 'open_dir_dialog', {}],
    ['dirRead', '/d', 'read_dir', { path: '/d' }],
    ['openNewWindow', '/d/a.md', 'open_new_window', { path: '/d/a.md' }],
    ['newWindow', undefined, 'open_new_window', { path: null }],
    ['closeWindow', undefined, 'force_close', {}],
  ];
  await withPage({ host: { files: { '/d/a.md': 'A' }, clipboard: '' } }, async ({ page, host }) => {
    for (const [member, arg, cmd, args] of MEMBERS) {
      const before = (await host.calls()).length;
      await page.evaluate(([m, a]) => (a === null ? api[m]() : api[m](a)), [member, arg === undefined ? null : arg]);
      const made = (await host.calls()).slice(before).filter((c) => c.cmd === cmd);
      assert.deepEqual(made.map((c) => c.args), [args], member);
    }
    assert.deepEqual(await page.evaluate(() => api.openPath('/d/a.md')),
      { ok: true, path: '/d/a.md', name: 'a.md', text: 'A', eol: '\n' });
    await host.setAnswer('read_clipboard_text', null);
    assert.equal(await page.evaluate(() => api.readClipboard()), '', 'no text on the clipboard reads as empty');
    assert.equal(await page.evaluate(() => api.openExternal('javascript:alert(1)').catch((e) => `rejected: ${e}`)),
      'rejected: 仅允许打开 http/https 链接');

    // Revealing without a file calls nothing; with one it reveals that file.
    const before = (await host.calls('reveal_in_explorer')).length;
    assert.equal(await page.evaluate(() => { api.syncDoc(null); return api.reveal(); }), null);
    assert.equal((await host.calls('reveal_in_explorer')).length, before);
    await page.evaluate(() => { api.syncDoc('/d/a.md'); return api.reveal(); });
    assert.deepEqual((await host.calls('reveal_in_explorer')).at(-1).args, { path: '/d/a.md' });
  });
});

test('the question shows its texts as typed, the last button primary, and answers the pressed index', async () => {
  await withPage({}, async ({ page }) => {
    await page.focus('#editor');
    const first = page.evaluate(() => api.message({ message: '<b>保存？</b>', detail: '第一行\n  第二行', buttons: ['取消', '不保存', '保存'] }));
    await page.waitForSelector('.modal-overlay');
    const look = await page.evaluate(() => {
      const o = document.querySelector('.modal-overlay');
      const css = (el) => getComputedStyle(el);
      const buttons = [...o.querySelectorAll('button')];
      return {
        last: document.body.lastElementChild === o,
        overlay: [css(o).position, css(o).zIndex, css(o).backgroundColor, css(o).display],
        box: [css(o.firstChild).backgroundColor, css(o.firstChild).borderRadius, css(o.firstChild).maxWidth],
        primary: buttons.map((b) => css(b).backgroundColor),
        detailWhiteSpace: css(o.querySelector('.modal-detail')).whiteSpace,
        focus: document.activeElement.id,
      };
    });
    assert.deepEqual(await questions(page), [{ message: '<b>保存？</b>', detail: '第一行\n  第二行', buttons: ['取消', '不保存', '保存'] }]);
    assert.equal(look.last, true);
    assert.deepEqual(look.overlay, ['fixed', '99999', 'rgba(0, 0, 0, 0.35)', 'flex']);
    assert.deepEqual(look.box, ['rgb(255, 255, 255)', '12px', '440px']);
    assert.deepEqual(look.primary, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', 'rgb(59, 123, 246)']);
    assert.equal(look.detailWhiteSpace, 'pre-wrap');
    assert.equal(look.focus, 'editor', 'the question takes no focus');

    // The overlay around the box, Escape and Enter answer nothing.
    await page.mouse.click(5, 5);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');
    assert.equal((await questions(page)).length, 1);

    // A second question stacks above and answers its own caller.
    const second = page.evaluate(() => api.message({ message: '再问', detail: '', buttons: [] }));
    await page.waitForFunction(() => document.querySelectorAll('.modal-overlay').length === 2);
    assert.deepEqual((await questions(page))[1], { message: '再问', detail: null, buttons: ['好'] });
    await answer(page, '好');
    assert.equal(await second, 0);
    await answer(page, '不保存');
    assert.equal(await first, 1);
    assert.deepEqual(await questions(page), []);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'editor', 'pressing a button keeps the focus');

    const noOptions = page.evaluate(() => api.message());
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '', detail: null, buttons: ['好'] }]);
    await answer(page, '好');
    assert.equal(await noOptions, 0);
  });
});

test('a question taller than the window keeps its buttons on screen', async () => {
  await withPage({ viewport: { width: 900, height: 400 } }, async ({ page }) => {
    page.evaluate(() => api.message({ message: '很长', detail: '一行\n'.repeat(200), buttons: ['好'] })).catch(() => {});
    await page.waitForSelector('.modal-overlay');
    const bottom = await page.evaluate(() => document.querySelector('.modal-overlay button').getBoundingClientRect().bottom);
    assert.ok(bottom <= 400, `button bottom at ${bottom}`);
  });
});

test('page commands reach every handler in order, past one that throws', async () => {
  await withPage({ host: { label: 'main' } }, async ({ page, host }) => {
    await page.evaluate(() => {
      window.__seen = [];
      api.onCommand((name, payload) => window.__seen.push(['a', name, payload]));
      api.onCommand(() => { throw new Error('handler fault'); });
      api.onCommand((name, payload) => window.__seen.push(['b', name, payload]));
      window.__closes = [];
      api.onCloseConfirm((label) => window.__closes.push(['x', label]));
      api.onCloseConfirm(() => { throw new Error('close fault'); });
      api.onCloseConfirm((label) => window.__closes.push(['y', label]));
    });
    await host.send('open-external', '/d/launch.md');
    await host.dragDrop({ type: 'enter', paths: ['/d/1.md'], position: { x: 1, y: 1 } });
    await host.dragDrop({ type: 'over', position: { x: 2, y: 2 } });
    await host.dragDrop({ type: 'leave' });
    await host.dragDrop({ type: 'drop', paths: [], position: { x: 2, y: 2 } });
    await host.dragDrop({ type: 'drop', paths: ['/d/1.md', '/d/2.md', '/d/3.md'], position: { x: 2, y: 2 } });
    await host.send('mig:adopt-tabs', { docs: [{ path: null, text: 't' }] });
    await host.send('mig:adopt-tabs', {});
    await host.send('mig:adopt-doc', { path: '/d/x.md', text: 'x' });
    assert.deepEqual(await page.evaluate(() => window.__seen.filter((s) => s[0] === 'a')), [
      ['a', 'open-external', '/d/launch.md'],
      ['a', 'dropped-path', '/d/1.md'],
      ['a', 'adopt-tabs', [{ path: null, text: 't' }]],
      ['a', 'adopt-doc', { path: '/d/x.md', text: 'x' }],
    ]);
    assert.equal(await page.evaluate(() => window.__seen.filter((s) => s[0] === 'b').length), 4);

    await host.send('close-confirm', 'win-1');
    assert.deepEqual(await page.evaluate(() => window.__closes), []);
    await host.send('close-confirm', 'main');
    assert.deepEqual(await page.evaluate(() => window.__closes), [['x', 'main'], ['y', 'main']]);
  });
});

test('only window "main" acts on a launch file, since every window is told of it', async () => {
  await withPage({ host: { label: 'win-1' } }, async ({ page, host }) => {
    await page.evaluate(() => {
      window.__seen = [];
      api.onCommand((name) => window.__seen.push(name));
    });
    await host.send('open-external', '/d/launch.md');
    await host.dragDrop({ type: 'drop', paths: ['/d/1.md'], position: { x: 1, y: 1 } });
    assert.deepEqual(await page.evaluate(() => window.__seen), ['dropped-path']);
  });
});

test('without the host\'s script API the bridge says so once and defines nothing', async () => {
  const logged = [];
  const beforeLoad = async (page) => {
    page.on('console', (m) => { if (m.type() === 'error') logged.push(m.text()); });
  };
  await withPage({ host: { absent: true }, beforeLoad }, async ({ page }) => {
    assert.equal(await page.evaluate(() => typeof api), 'undefined');
    const bridgeErrors = logged.filter((t) => t.includes('hostApi'));
    assert.equal(bridgeErrors.length, 1, logged.join('\n'));
    assert.match(bridgeErrors[0], /未注入/);
  });
});

test('a change of open mode gathers every window\'s documents through the host, merged by path', async () => {
  const A = { path: '/d/a.md', name: 'a.md', text: 'A', eol: '\n', dirty: false, lastSaved: 'A' };
  const B = { path: null, name: null, text: 'B', eol: '\n', dirty: false, lastSaved: 'B' };
  const others = [{ label: 'win-1', docs: [{ ...A, text: 'other' }, { ...B, text: 'C' }] }];
  await withPage({ storage: { 'md-editor-open-mode': 'windows' }, host: { others } }, async ({ page, host }) => {
    assert.deepEqual(await page.evaluate(() => api.getOpenMode()), { mode: 'windows' });
    await page.evaluate(([a, b]) => api.onExport(() => [a, b]), [A, B]);
    assert.deepEqual(await page.evaluate(() => api.setOpenMode('tabs')), { ok: true, mode: 'tabs' });
    const [apply] = await host.calls('migrate_apply');
    // The first answer's copy of a.md wins over an equally clean later one; untitled documents all stay.
    assert.deepEqual(apply.args, { mode: 'tabs', docs: [{ ...A, text: 'other' }, { ...B, text: 'C' }, B], keepLabel: 'main' });
    assert.deepEqual((await host.calls('report_documents'))[0].args, { gathering: 'g-1', docs: [A, B] });
    assert.deepEqual(await host.emitted('mig:release'), []);
  });
  await withPage({}, async ({ page, host }) => {
    assert.deepEqual(await page.evaluate(() => api.getOpenMode()), { mode: 'tabs' });
    // Every window answers with nothing: the host still gets one blank document; a refusal reaches the caller.
    await page.evaluate(() => api.onExport(() => []));
    await host.setFailure('migrate_apply', '未知模式 Tabs');
    const outcome = await page.evaluate(() => api.setOpenMode('Tabs').catch((e) => `rejected: ${e}`));
    assert.equal(outcome, 'rejected: 未知模式 Tabs');
    assert.deepEqual((await host.calls('migrate_apply'))[0].args.docs,
      [{ path: null, name: null, text: '', eol: '\n', dirty: false, lastSaved: '' }]);
    // A switch that failed hands every window its editing back.
    assert.deepEqual((await host.emitted('mig:release')).map((e) => e.payload), [{ from: 'main' }]);
  });
});

test('the merge keeps every unsaved copy of a file that differs, and an unsaved copy over a clean one', async () => {
  const doc = (path, text, dirty) => ({ path, name: path, text, eol: '\n', dirty, lastSaved: 'saved' });
  const CASES = [
    // [answers of the windows in arrival order, texts kept]
    [[[doc('/a', 'clean', false)], [doc('/a', 'edited', true)]], ['edited']],
    [[[doc('/a', 'edited', true)], [doc('/a', 'clean', false)]], ['edited']],
    [[[doc('/a', 'one', true)], [doc('/a', 'two', true)]], ['one', 'two']],
    [[[doc('/a', 'same', true)], [doc('/a', 'same', true), doc('/b', 'b', false)]], ['same', 'b']],
    [[[doc('/a', 'x', false), doc(null, 'u', true)], [doc(null, 'u', true)]], ['x', 'u', 'u']],
  ];
  await withPage({}, async ({ page, host }) => {
    for (const [answers, texts] of CASES) {
      const [mine, ...rest] = answers.slice().reverse();
      await page.evaluate(([others, own]) => {
        window.__fakeHost.setOthers(others);
        api.onExport(() => own);
      }, [rest.reverse().map((docs, i) => ({ label: `win-${i + 1}`, docs })), mine]);
      await page.evaluate(() => api.setOpenMode('tabs'));
      const calls = await host.calls('migrate_apply');
      assert.deepEqual(calls[calls.length - 1].args.docs.map((d) => d.text), texts, JSON.stringify(answers));
    }
  });
});

test('page commands that come before the workspace has its handlers wait for them', async () => {
  const beforeLoad = async (page) => {
    // The document arrives after the bridge listens but before the workspace script has run.
    await page.addInitScript(() => {
      const seen = new MutationObserver(() => {
        if (!document.querySelector('script[src="app.js"]')) return;
        seen.disconnect();
        window.__earlyHandlers = typeof handleCommand;
        window.__fakeHost.send('mig:adopt-doc', { path: '/d/early.md', name: 'early.md', text: 'early', eol: '\r\n' });
      });
      seen.observe(document, { childList: true, subtree: true });
    });
  };
  await withPage({ beforeLoad }, async ({ page }) => {
    await page.waitForFunction(() => state.path === '/d/early.md');
    assert.equal(await page.evaluate(() => window.__earlyHandlers), 'undefined');
    assert.deepEqual(await page.evaluate(() => [editorEl.value, state.eol, state.tabs.length]), ['early', '\r\n', 1]);
  });
});

test('the status bar shows the host\'s version and runs an update check with its questions', async () => {
  const NEWER = { available: true, current: '2.6.5', version: '2.7.0', notes: '修复\n改进', date: '2025-01-02 03:04' };
  await withPage({ host: { answers: { app_version: '2.6.6', check_update: NEWER } } }, async ({ page, host }) => {
    await page.waitForFunction(() => document.getElementById('st-ver').textContent === 'v2.6.6');

    // Later: nothing is downloaded.
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '发现新版本 v2.7.0', detail: '发布时间：2025-01-02 03:04\n\n修复\n改进', buttons: ['立即升级', '稍后'] }]);
    assert.equal(await page.evaluate(() => document.getElementById('btn-update').classList.contains('busy')), true);
    await page.evaluate(() => document.getElementById('btn-update').click());
    assert.equal((await host.calls('check_update')).length, 1, 'a second click during a run does nothing');
    await answer(page, '稍后');
    await settle(page);
    assert.deepEqual(await host.calls('install_update'), []);
    assert.equal(await page.evaluate(() => document.getElementById('btn-update').classList.contains('busy')), false);

    // Install: progress shows, a failure closes it and says why.
    await host.hold('install_update');
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    await answer(page, '立即升级');
    await page.waitForFunction(() => window.__fakeHost.heldCount('install_update') === 1);
    const bar = () => page.evaluate(() => [parseFloat(document.querySelector('.update-bar').style.width), document.querySelector('.update-sub').textContent]);
    assert.deepEqual(await bar(), [6, '正在下载…']);
    await host.send('update-progress', { downloaded: 3145728, total: null });
    assert.deepEqual(await bar(), [6, '3.0 MB']);
    await host.send('update-progress', { downloaded: 5242880, total: 10485760 });
    assert.deepEqual(await bar(), [50, '5.0 / 10.0 MB']);
    await host.send('update-progress', { downloaded: 20000000, total: 10485760 });
    assert.equal((await bar())[0], 100);
    await host.setFailure('install_update', '签名校验失败');
    await host.release('install_update');
    await page.waitForFunction(() => !document.querySelector('.update-progress') && document.querySelector('.modal-overlay'));
    assert.deepEqual(await questions(page), [{ message: '升级失败', detail: '签名校验失败', buttons: ['好'] }]);
    await answer(page, '好');

    await host.setAnswer('check_update', { available: false, current: '2.6.5', version: '2.6.5', notes: '', date: '' });
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '已是最新版本', detail: null, buttons: ['好'] }]);
    await answer(page, '好');

    await host.setFailure('check_update', '检查更新失败：Could not fetch a valid release JSON from the remote');
    await page.click('#btn-update');
    await page.waitForSelector('.modal-overlay');
    assert.deepEqual(await questions(page), [{ message: '检查更新失败', detail: '检查更新失败：Could not fetch a valid release JSON from the remote', buttons: ['好'] }]);
  });
});
