'use strict';
// The host script's WebKit transport (framework/host_api.js), run against a stand-in of
// WebKit's message handler: a document's text travels beside the message's JSON both
// ways, everything else inside it.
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
  return { api: window.hostApi, posted, rootStyle };
}

test('the font stacks the host sends are set on the root as the script starts, and none without', () => {
  const stacks = { '--font-ui': 'system-ui, sans-serif', '--font-mono': '"JetBrains Mono", monospace' };
  assert.deepEqual(loadInWebKit(() => '{}', { fontStacks: stacks }).rootStyle, stacks);
  assert.deepEqual(loadInWebKit(() => '{}', { fontStacks: {} }).rootStyle, {});
  assert.deepEqual(loadInWebKit(() => '{}').rootStyle, {});
});

test('a long text argument travels beside the JSON, which names it; short ones stay inside', async () => {
  const { api, posted } = loadInWebKit(() => '{"ok":true,"value":null}');
  const long = 'a"\\\n中😀\0'.repeat(4000) + '\uD800';
  await api.invoke('save_file', { content: long, saveAs: false, eol: '\r\n', title: 'x'.repeat(20000) });
  await api.invoke('save_file', { content: 'short', eol: '\n' });
  const [head, text] = posted[0];
  assert.equal(posted[0].length, 2);
  assert.ok(head.startsWith(`{"token":"${TOKEN}","cmd":"save_file",`));
  // The longest text goes beside; a lone surrogate becomes U+FFFD, as inside JSON.
  assert.deepEqual(JSON.parse(head).args, { saveAs: false, eol: '\r\n', title: 'x'.repeat(20000) });
  assert.equal(JSON.parse(head).longText, 'content');
  assert.equal(text, long.slice(0, -1) + '\uFFFD');
  assert.equal(posted[1], `{"token":"${TOKEN}","cmd":"save_file","args":{"content":"short","eol":"\\n"}}`);
});

test('an answer whose text travels beside gets it back in its place', async () => {
  const answers = [
    ['{"ok":true,"value":{"ok":true,"path":"/a.md","text":null,"eol":"\\n"},"longText":"text"}', '中\0"文'],
    '{"ok":true,"value":{"ok":false,"error":"x"}}',
    '{"ok":false,"error":"Command x not found"}',
  ];
  const { api } = loadInWebKit(() => answers.shift());
  const record = await api.invoke('read_text_file', { path: '/a.md' });
  assert.deepEqual(Object.entries(record), [['ok', true], ['path', '/a.md'], ['text', '中\0"文'], ['eol', '\n']]);
  assert.deepEqual(await api.invoke('read_text_file', { path: '/b.md' }), { ok: false, error: 'x' });
  await assert.rejects(api.invoke('x'), (e) => e === 'Command x not found');
});
