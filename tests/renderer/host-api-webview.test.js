'use strict';
// The host script's WebView2 transport (framework/host_api.js), run against a stand-in
// of the web view's message channel: numbered requests and their answers, events,
// and file drops handed to the host instead of the page.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '../../src/main/framework/host_api.js'), 'utf8');
const TOKEN = '0123456789abcdef0123456789abcdef';

function loadInWebView() {
  const posted = [];
  const messageHandlers = [];
  const windowHandlers = {};
  const webview = {
    postMessage: (text) => posted.push({ text }),
    postMessageWithAdditionalObjects: (text, objects) => posted.push({ text, objects }),
    addEventListener: (type, fn) => { if (type === 'message') messageHandlers.push(fn); },
  };
  const window = {
    chrome: { webview },
    devicePixelRatio: 1.5,
    addEventListener: (type, fn, capture) => { (windowHandlers[type] ||= []).push({ fn, capture }); },
  };
  const init = { label: 'main', token: TOKEN, dragDropEvent: 'host://drag-drop', startup: {} };
  vm.runInNewContext(SOURCE.replace('__NORVANE_INIT__', JSON.stringify(init)), { window, console, Promise, JSON, Map, Array, Object, String });
  const hostPosts = (data) => messageHandlers.forEach((fn) => fn({ data }));
  const fire = (type, event) => (windowHandlers[type] || []).forEach(({ fn }) => fn(event));
  return { api: window.hostApi, posted, hostPosts, fire, windowHandlers };
}

test('a command goes out numbered after the token and settles with its answer', async () => {
  const { api, posted, hostPosts } = loadInWebView();
  const first = api.invoke('read_text_file', { path: 'C:\\a.md' });
  const second = api.invoke('pick');
  assert.equal(posted[0].text, `1:{"token":"${TOKEN}","cmd":"read_text_file","args":{"path":"C:\\\\a.md"}}`);
  assert.ok(posted[1].text.startsWith(`2:{"token":"${TOKEN}","cmd":"pick"`));
  hostPosts({ answer: 2, ok: false, value: '已取消' });
  hostPosts({ answer: 1, ok: true, value: { text: '中文' } });
  hostPosts({ answer: 1, ok: true, value: 'a second answer is ignored' });
  assert.deepEqual(await first, { text: '中文' });
  await assert.rejects(second, (e) => e === '已取消');
});

test('events reach the listeners of their name with the payload as sent', async () => {
  const { api, posted, hostPosts } = loadInWebView();
  const seen = [];
  const listening = api.listen('open-external', (e) => seen.push(e.payload));
  hostPosts({ answer: 1, ok: true, value: null });
  await listening;
  hostPosts({ event: 'open-external', payload: { path: 'C:\\b.md' } });
  hostPosts({ event: 'other', payload: 1 });
  hostPosts('not an object');
  assert.deepEqual(seen, [{ path: 'C:\\b.md' }]);
  assert.ok(posted[0].text.includes('"cmd":"plugin:event|listen"'));
});

test('a file drop goes to the host with its files and position, never to the page', () => {
  const { posted, fire } = loadInWebView();
  const files = ['C:\\a.md'];
  let prevented = 0, stopped = 0;
  const drag = (types) => ({
    dataTransfer: { types, files, dropEffect: 'none' },
    clientX: 10, clientY: 20,
    preventDefault: () => { prevented++; },
    stopImmediatePropagation: () => { stopped++; },
  });
  fire('dragover', drag(['Files']));
  fire('drop', drag(['Files']));
  assert.equal(prevented, 2);
  assert.equal(stopped, 2);
  assert.equal(posted.length, 1);
  assert.equal(posted[0].text, `drop:{"token":"${TOKEN}","x":15,"y":30}`);
  assert.equal(posted[0].objects, files);

  // Text dragged inside the page stays the page's own.
  fire('dragover', drag(['text/plain']));
  fire('drop', drag(['text/plain']));
  assert.equal(prevented, 2);
  assert.equal(posted.length, 1);
});
