'use strict';
// The host script's WebKit transport (framework/host_api.js), run against a stand-in of
// WebKit's message handler: documents' texts travel beside the JSON of messages, answers
// and events, everything else inside it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '../../src/main/framework/host_api.js'), 'utf8');
const TOKEN = '0123456789abcdef0123456789abcdef';

// `reply` answers each posted message as the host would; `extra` adds to the init object.
function loadInWebKit(reply, extra = {}) {
  const posted = [];
  const norvane = { postMessage: (message) => { posted.push(message); return Promise.resolve(reply(message)); } };
  const rootStyle = {};
  const documentElement = { style: { setProperty: (name, value) => { rootStyle[name] = value; } } };
  const window = { webkit: { messageHandlers: { norvane } }, addEventListener: () => {}, document: { documentElement } };
  const init = { label: 'main', token: TOKEN, dragDropEvent: 'host://drag-drop', startup: {}, ...extra };
  vm.runInNewContext(SOURCE.replace('__NORVANE_INIT__', JSON.stringify(init)), { window, console, Promise, JSON, Map, Array, Object, String });
  return { api: window.hostApi, window, posted, rootStyle };
}

test('the font stacks the host sends are set on the root as the script starts, and none without', () => {
  const stacks = { '--font-ui': 'system-ui, sans-serif', '--font-mono': '"JetBrains Mono", monospace' };
  assert.deepEqual(loadInWebKit(() => '{}', { fontStacks: stacks }).rootStyle, stacks);
  assert.deepEqual(loadInWebKit(() => '{}', { fontStacks: {} }).rootStyle, {});
  assert.deepEqual(loadInWebKit(() => '{}').rootStyle, {});
});

test('long texts anywhere in the arguments travel beside the JSON, once each; short ones stay inside', async () => {
  const { api, posted } = loadInWebKit(() => '{"ok":true,"value":null}');
  const long = 'a"\\\n中😀\0'.repeat(4000) + '\uD800';
  const other = 'b'.repeat(20000);
  await api.invoke('save_file', { content: long, saveAs: false, eol: '\r\n' });
  await api.invoke('migrate_apply', {
    mode: 'tabs',
    docs: [{ text: other, lastSaved: other, eol: '\n' }, { text: 'short', lastSaved: long, 'a/b~': other }],
    keepLabel: 'main',
  });
  await api.invoke('save_file', { content: 'short', eol: '\n' });
  const [head, text] = posted[0];
  assert.equal(posted[0].length, 2);
  assert.ok(head.startsWith(`{"token":"${TOKEN}","cmd":"save_file",`));
  assert.deepEqual(JSON.parse(head).args, { content: null, saveAs: false, eol: '\r\n' });
  assert.deepEqual(JSON.parse(head).longTexts, [['/content']]);
  // A lone surrogate becomes U+FFFD, as inside JSON.
  assert.equal(text, long.slice(0, -1) + '\uFFFD');
  const [moveHead, ...texts] = posted[1];
  assert.deepEqual(JSON.parse(moveHead).args.docs, [{ text: null, lastSaved: null, eol: '\n' }, { text: 'short', lastSaved: null, 'a/b~': null }]);
  assert.deepEqual(JSON.parse(moveHead).longTexts, [['/docs/0/text', '/docs/0/lastSaved', '/docs/1/a~1b~0'], ['/docs/1/lastSaved']]);
  assert.deepEqual(texts, [other, long.slice(0, -1) + '\uFFFD']);
  assert.equal(posted[2], `{"token":"${TOKEN}","cmd":"save_file","args":{"content":"short","eol":"\\n"}}`);
});

test('answers and events whose texts travel beside get them back in their places', async () => {
  const answers = [
    ['{"ok":true,"value":{"ok":true,"path":"/a.md","text":null,"eol":"\\n"},"longTexts":[["/text"]]}', '中\0"文'],
    ['{"ok":true,"value":[{"label":"w","docs":[{"text":null,"lastSaved":null,"__proto__":null}]}],' +
      '"longTexts":[["/0/docs/0/text","/0/docs/0/lastSaved"],["/0/docs/0/__proto__"]]}', 'x', 'y'],
    ['{"ok":true,"value":null,"longTexts":[[""]]}', 'whole'],
    '{"ok":true,"value":{"ok":false,"error":"x"}}',
    '{"ok":false,"error":"Command x not found"}',
    '{"ok":true,"value":1}',
  ];
  const { api, window } = loadInWebKit(() => answers.shift());
  const record = await api.invoke('read_text_file', { path: '/a.md' });
  assert.deepEqual(Object.entries(record), [['ok', true], ['path', '/a.md'], ['text', '中\0"文'], ['eol', '\n']]);
  const gathered = await api.invoke('gather_documents', {});
  assert.deepEqual(Object.entries(gathered[0].docs[0]), [['text', 'x'], ['lastSaved', 'x'], ['__proto__', 'y']]);
  assert.equal(await api.invoke('read_clipboard_text', {}), 'whole');
  assert.deepEqual(await api.invoke('read_text_file', { path: '/b.md' }), { ok: false, error: 'x' });
  await assert.rejects(api.invoke('x'), (e) => e === 'Command x not found');

  const heard = [];
  await api.listen('mig:adopt-tabs', (e) => heard.push(e.payload));
  window.__norvaneDeliver('mig:adopt-tabs', '{"docs":[{"text":null,"eol":"\\r\\n"},{"text":null}]}', '[["/docs/0/text"],["/docs/1/text"]]', ['一\n二', '']);
  window.__norvaneDeliver('mig:adopt-tabs', '{"docs":[]}');
  assert.deepEqual(heard, [{ docs: [{ text: '一\n二', eol: '\r\n' }, { text: '' }] }, { docs: [] }]);
});
