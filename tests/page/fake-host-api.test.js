// The shared fake host API behaves like the real `hostApi` in the ways page tests rely on.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');

const session = useBrowser();

const withPage = session.withPage;

test('it has the shape of the host script API and is there before the page scripts run', async () => {
  await withPage({ host: { label: 'win-2' } }, async ({ page }) => {
    const shape = await page.evaluate(() => ({
      invoke: typeof hostApi.invoke, listen: typeof hostApi.listen, emit: typeof hostApi.emit,
      label: hostApi.window.label, setTitle: typeof hostApi.window.setTitle,
      onNativeDragDrop: typeof hostApi.window.onNativeDragDrop,
      promises: [hostApi.invoke('app_version'), hostApi.emit('x', 1), hostApi.window.setTitle('t')]
        .every((p) => p instanceof Promise),
    }));
    assert.deepEqual(shape, {
      invoke: 'function', listen: 'function', emit: 'function', label: 'win-2',
      setTitle: 'function', onNativeDragDrop: 'function', promises: true,
    });
  });
  await withPage({ host: { absent: true } }, async ({ page }) => {
    assert.equal(await page.evaluate(() => typeof hostApi), 'undefined');
  });
});

test('events reach every listener, the emitting page included, until unlistened', async () => {
  await withPage({}, async ({ page, host }) => {
    const got = await page.evaluate(async () => {
      const seen = [];
      const stop = await hostApi.listen('test:ping', (e) => seen.push(['a', e.payload]));
      await hostApi.listen('test:ping', (e) => seen.push(['b', e.payload]));
      await hostApi.emit('test:ping', { from: 'main' });
      await new Promise((r) => setTimeout(r, 0));
      stop();
      await hostApi.emit('test:ping', 2);
      await new Promise((r) => setTimeout(r, 0));
      window.__seen = seen;
      return seen;
    });
    assert.deepEqual(got, [['a', { from: 'main' }], ['b', { from: 'main' }], ['b', 2]]);

    assert.equal(await host.send('test:ping', 'from host'), 1);
    assert.deepEqual(await page.evaluate(() => window.__seen.at(-1)), ['b', 'from host']);
    assert.deepEqual((await host.emitted('test:ping')).map((e) => e.payload), [{ from: 'main' }, 2]);

    await page.evaluate(async () => {
      window.__drops = [];
      await hostApi.window.onNativeDragDrop((e) => window.__drops.push(e.payload));
    });
    await host.dragDrop({ type: 'drop', paths: ['/d/a.md'], position: { x: 1, y: 2 } });
    assert.deepEqual(await page.evaluate(() => window.__drops), [{ type: 'drop', paths: ['/d/a.md'], position: { x: 1, y: 2 } }]);
  });
});

test('commands are recorded and answered from the in-memory files, with the host\'s rejections', async () => {
  const host = {
    files: { '/d/crlf.md': 'a\r\nb\nc', '/d/sub/x.txt': 'x', '/d/.hidden.md': '', '/d/pic.png': '' },
    dialogs: ['/d/new.md'],
  };
  await withPage({ host }, async ({ page, host: fake }) => {
    const answers = await page.evaluate(async () => {
      const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ rejected: e }));
      return {
        read: await settle(hostApi.invoke('read_text_file', { path: '/d/crlf.md' })),
        missing: await settle(hostApi.invoke('read_text_file', { path: '/d/none.md' })),
        list: await settle(hostApi.invoke('read_dir', { path: '/d' })),
        saveAs: await settle(hostApi.invoke('save_file', { content: 'n\nm', saveAs: true, eol: '\r\n', currentPath: null })),
        canceled: await settle(hostApi.invoke('save_file', { content: '', saveAs: true, eol: '\n' })),
        unknown: await settle(hostApi.invoke('Read_dir', { path: '/d' })),
        noKey: await settle(hostApi.invoke('read_dir', {})),
        badBool: await settle(hostApi.invoke('save_file', { content: '', saveAs: 1, eol: '\n' })),
      };
    });
    assert.deepEqual(answers.read, { ok: { ok: true, path: '/d/crlf.md', name: 'crlf.md', text: 'a\nb\nc', eol: '\r\n' } });
    assert.deepEqual(answers.missing, { ok: { ok: false, error: '系统找不到指定的文件。 (os error 2)' } });
    assert.deepEqual(answers.list, { ok: { ok: true, path: '/d', name: 'd', entries: [
      { name: 'sub', path: '/d/sub', isDir: true },
      { name: 'crlf.md', path: '/d/crlf.md', isDir: false },
    ] } });
    assert.deepEqual(answers.saveAs, { ok: { ok: true, path: '/d/new.md', name: 'new.md', text: '', eol: '\r\n' } });
    assert.deepEqual(answers.canceled, { ok: { ok: false, canceled: true } });
    assert.deepEqual(answers.unknown, { rejected: 'Command Read_dir not found' });
    assert.deepEqual(answers.noKey, { rejected: 'invalid args `path` for command `read_dir`: command read_dir missing required key path' });
    assert.match(answers.badBool.rejected, /^invalid args `saveAs` for command `save_file`: /);

    assert.equal(await fake.readFile('/d/new.md'), 'n\r\nm');
    const calls = await fake.calls('save_file');
    assert.equal(calls.length, 3);
    assert.deepEqual(calls[0].args, { content: 'n\nm', saveAs: true, eol: '\r\n', currentPath: null });
  });
});

test('a held command answers only when released, on the state of that moment', async () => {
  await withPage({ host: { files: { '/d/a.md': 'old' }, held: ['save_file'] } }, async ({ page, host }) => {
    await page.evaluate(() => {
      window.__answers = [];
      for (const content of ['one', 'two']) {
        hostApi.invoke('save_file', { content, saveAs: false, eol: '\n', currentPath: '/d/a.md' })
          .then((r) => window.__answers.push([content, r.ok]));
      }
    });
    await page.waitForTimeout(50);
    assert.deepEqual(await page.evaluate(() => window.__answers), []);
    assert.equal(await host.heldCount('save_file'), 2);
    assert.equal(await host.readFile('/d/a.md'), 'old');

    assert.equal(await host.release('save_file', 1), 1);
    await page.waitForFunction(() => window.__answers.length === 1);
    assert.equal(await host.readFile('/d/a.md'), 'one');
    assert.equal(await host.heldCount('save_file'), 1);

    assert.equal(await host.release('save_file'), 1);
    await page.waitForFunction(() => window.__answers.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__answers), [['one', true], ['two', true]]);
    // No longer held: the next call answers on its own.
    assert.equal((await page.evaluate(() => hostApi.invoke('save_file',
      { content: 'three', saveAs: false, eol: '\n', currentPath: '/d/a.md' }))).ok, true);
  });
});

test('every title the page sets is recorded in order', async () => {
  await withPage({}, async ({ page, host }) => {
    await page.evaluate(async () => {
      await hostApi.window.setTitle('a');
      await hostApi.window.setTitle('b');
    });
    assert.deepEqual((await host.titles()).slice(-2), ['a', 'b']);
    assert.equal(await host.title(), 'b');
  });
});
