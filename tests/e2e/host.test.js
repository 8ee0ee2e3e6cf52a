// The host foundation in a real window: the main window, the served page, the
// permission gate, events between windows, lasting local storage, single instance.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, PROGRAM, makeHome, until, sleep, windowsTitled } = require('./program');
const { programVersion } = require('../program-version.js');

const UNTITLED = '未命名 — Norvane Markdown';

test('the host foundation', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());

  await t.test('window "main" maps untitled at 1380 x 880 with a minimum of 860 x 520', async () => {
    const [id] = await until('the main window', () => windowsTitled(UNTITLED).length === 1 && windowsTitled(UNTITLED));
    const geometry = execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' });
    assert.match(geometry, /Geometry: 1380x880/);
    const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 860 by 520/);
    assert.deepEqual(await program.control.windows(), ['main']);
  });

  await t.test('the page sets its own window title', async () => {
    await program.eval("await hostApi.window.setTitle('● 笔记.md — Norvane Markdown')");
    await until('the new title', () => windowsTitled('● 笔记.md — Norvane Markdown').length === 1);
    await program.eval(`await hostApi.window.setTitle(${JSON.stringify(UNTITLED)})`);
  });

  await t.test('a page load fetches each of its files once', async () => {
    // The page's scripts are fetched ahead while it loads; fetched again, one after the other,
    // they held the page's start up.
    const { value: served } = await program.control.request('served_page_files');
    const counts = {};
    for (const file of served) counts[file] = (counts[file] || 0) + 1;
    assert.deepEqual(counts, { '/index.html': 1, '/style.css': 1, '/markdown.js': 1, '/host-bridge.js': 1, '/app.js': 1 });
  });

  await t.test('every address on the origin answers a page file', async () => {
    const result = await program.eval(`
      const markup = await fetch('/nope/x?y#z');
      const css = await fetch('/style.css');
      return {
        markup: (await markup.text()).slice(0, 15).toLowerCase(),
        markupType: markup.headers.get('content-type'),
        cssType: css.headers.get('content-type'),
        csp: css.headers.get('content-security-policy'),
        scripts: [...document.scripts].map((s) => s.getAttribute('src')),
      };`);
    assert.equal(result.markup, '<!doctype html>');
    assert.match(result.markupType, /^text\/html/);
    assert.match(result.cssType, /^text\/css/);
    assert.equal(result.csp, null);
    assert.deepEqual(result.scripts, ['markdown.js', 'host-bridge.js', 'app.js']);
  });

  await t.test('the served page files are the source files, the assembled ones joined in name order after the editor library (its script compacted by the build and wrapped)', async () => {
    const served = await program.eval(`
      const out = {};
      for (const f of ['index.html', 'markdown.js', 'host-bridge.js', 'app.js', 'style.css']) out[f] = await (await fetch(f)).text();
      return out;`);
    const renderer = path.join(__dirname, '../../src/renderer');
    const library = process.env.CODEMIRROR_DIR || '/usr/share/javascript/codemirror/lib';
    // The script the build compacted beside the program: it must be the library's, its copyright kept.
    const compacted = path.join(path.dirname(PROGRAM), 'generated', 'codemirror.min.js');
    const script = fs.readFileSync(compacted, 'utf8');
    assert.match(script, /^\/\/ CodeMirror, copyright \(c\) by Marijn Haverbeke/);
    const version = /CodeMirror\.version = ("[^"]+")/.exec(fs.readFileSync(path.join(library, 'codemirror.js'), 'utf8'))[1];
    assert.ok(script.includes(`.version=${version}`), 'the library compacted');
    const wrapped = (ext) => (ext === '.js'
      ? [path.join(renderer, 'library-wrap/before.js'), compacted, path.join(renderer, 'library-wrap/after.js')]
      : [path.join(library, `codemirror${ext}`)]);
    const joined = (dir, ext) => [...wrapped(ext), ...fs.readdirSync(path.join(renderer, dir))
      .filter((n) => n.endsWith(ext)).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b))).map((n) => path.join(renderer, dir, n))]
      .map((file) => fs.readFileSync(file, 'utf8')).join('\n');
    for (const f of ['index.html', 'markdown.js', 'host-bridge.js']) {
      assert.equal(served[f], fs.readFileSync(path.join(renderer, f), 'utf8'), f);
    }
    assert.equal(served['app.js'], joined('app', '.js'));
    assert.equal(served['style.css'], joined('style', '.css'));
  });

  await t.test('the gate refuses what the page may not call', async () => {
    const denied = await program.control.evalRaw("return await hostApi.invoke('plugin:updater|check')");
    assert.deepEqual(denied, { id: denied.id, ok: false, error: 'Command plugin:updater|check not allowed by ACL' });
    const unknown = await program.control.evalRaw("return await hostApi.invoke('no_such_command', {})");
    assert.equal(unknown.error, 'Command no_such_command not found');
    assert.equal(await program.eval("return await hostApi.invoke('app_version')"), programVersion());
    // A message that does not come through the injected API (as from a sub-frame) is refused.
    const raw = await program.control.evalRaw(`
      const reply = await window.webkit.messageHandlers.norvane.postMessage(JSON.stringify({cmd: 'app_version', args: {}}));
      return JSON.parse(reply);`);
    assert.deepEqual(raw.value, { ok: false, error: 'Command app_version not allowed by ACL' });
  });

  await t.test("a document's text travels beside the JSON both ways, byte for byte", async () => {
    const file = path.join(program.home, 'long.md');
    // Long enough to travel beside; with what JSON must escape, a NUL and a lone surrogate.
    const line = 'q" b\\ \t 中文 😀 \0 \u2028 end\n';
    const result = await program.eval(`
      const text = ${JSON.stringify(line)}.repeat(2000) + '\\uD800';
      const saved = await hostApi.invoke('write_text_file', { path: ${JSON.stringify(file)}, content: text, eol: '\\r\\n' });
      const read = await hostApi.invoke('read_text_file', { path: ${JSON.stringify(file)} });
      return { saved, read, same: read.text === text.slice(0, -1) + '\\uFFFD' };`);
    assert.equal(result.saved.ok, true);
    assert.deepEqual(Object.keys(result.read), ['ok', 'path', 'name', 'text', 'eol']);
    assert.equal(result.read.eol, '\r\n');
    assert.equal(result.same, true);
    assert.deepEqual(fs.readFileSync(file), Buffer.from(line.replace('\n', '\r\n').repeat(2000) + '\uFFFD'));
    // A text beside a message that does not come through the injected API is refused too.
    const raw = await program.control.evalRaw(`
      const reply = await window.webkit.messageHandlers.norvane.postMessage([
        JSON.stringify({ cmd: 'write_text_file', args: { path: ${JSON.stringify(file)}, content: null, eol: '\\n' },
          longTexts: [['/content']] }), 'x']);
      return JSON.parse(reply);`);
    assert.deepEqual(raw.value, { ok: false, error: 'Command write_text_file not allowed by ACL' });
    assert.equal(fs.readFileSync(file).length, Buffer.byteLength(line.replace('\n', '\r\n').repeat(2000) + '\uFFFD'));
  });

  await t.test('events reach every window, the sender included', async () => {
    assert.equal((await program.control.openWindow('win-1')).ok, true);
    await program.waitForPage('win-1');
    const listen = "window.__got = []; await hostApi.listen('ping', (e) => window.__got.push(e.payload)); return true";
    await program.eval(listen, 'main');
    await program.eval(listen, 'win-1');
    await program.eval("await hostApi.emit('ping', {from: 'win-1', text: '你好'})", 'win-1');
    for (const w of ['main', 'win-1']) {
      const got = await until(`the event in ${w}`, async () => {
        const g = await program.eval('return window.__got', w);
        return g.length ? g : null;
      });
      assert.deepEqual(got, [{ from: 'win-1', text: '你好' }]);
    }
    // Stopping a listener stops its deliveries.
    await program.eval("const stop = await hostApi.listen('pong', () => { window.__pong = true; }); stop(); await hostApi.emit('pong', 1); await new Promise((r) => setTimeout(r, 200)); return true", 'main');
    assert.equal(await program.eval('return window.__pong === true', 'main'), false);
  });

  await t.test('a close request is announced to every page with the window label', async () => {
    await program.eval("window.__closing = []; await hostApi.listen('close-confirm', (e) => window.__closing.push(e.payload)); return true");
    await program.control.requestClose('win-1');
    const seen = await until('the announcement', async () => {
      const c = await program.eval('return window.__closing');
      return c.length ? c : null;
    });
    assert.deepEqual(seen, ['win-1']);
    assert.ok((await program.control.windows()).includes('main'));
  });

  await t.test('a later launch hands over its arguments unchanged and ends', async () => {
    await program.eval("window.__launches = []; await hostApi.listen('test:second-instance', (e) => window.__launches.push(e.payload)); return true");
    const windowsBefore = await program.control.windows();
    const sub = path.join(program.home, 'sub dir');
    fs.mkdirSync(sub, { recursive: true });
    const args = ['-dash.md', 'a b', '--flag=1', '中文'];
    const started = Date.now();
    const exit = await program.launchAgain(args, sub);
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.ok(Date.now() - started < 10000);
    const launches = await until('the hand-over', async () => {
      const l = await program.eval('return window.__launches');
      return l.length ? l : null;
    });
    assert.deepEqual(launches[0].args.slice(1), args);
    assert.equal(launches[0].cwd, sub);
    assert.deepEqual(await program.control.windows(), windowsBefore);
  });
});

test('local storage written in one run is there in the next', async () => {
  const first = await Program.start();
  await first.eval("localStorage.setItem('md-editor-probe', 'kept 持久'); return true");
  await first.stop(1000);
  const second = await Program.start({ home: first.home });
  try {
    assert.equal(await second.eval("return localStorage.getItem('md-editor-probe')"), 'kept 持久');
  } finally {
    await second.stop();
  }
});

// The web processes serving the program's windows, found among its descendants.
function webProcesses(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid && comm.startsWith('WebKitWebProces')) found.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

test('a window whose page died closes on request and the last window ends the program', async () => {
  const program = await Program.start();
  try {
    const [web] = webProcesses(program.child.pid);
    assert.ok(web, 'the web process of window "main"');
    process.kill(web, 'SIGKILL');
    await until('the host to see the page gone', async () => !(await program.control.evalRaw('return true')).ok);
    await program.control.requestClose('main');
    const exit = await Promise.race([program.exited, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(exit, { code: 0, signal: null });
  } finally {
    await program.stop();
  }
});

test("a test page script runs in every load at document start, before the page's own scripts", async () => {
  const home = makeHome();
  const script = path.join(home, 'early.js');
  fs.writeFileSync(script, `window.__early = { hostApi: typeof hostApi, MD: typeof MD, status: !!document.getElementById('st-file') };
    window.__early.loads = Number(sessionStorage.getItem('early') || 0) + 1;
    sessionStorage.setItem('early', window.__early.loads);`);
  const program = await Program.start({ home, env: { NORVANE_TEST_PAGE_SCRIPT: script } });
  try {
    assert.deepEqual(await program.eval('return window.__early'), { hostApi: 'object', MD: 'undefined', status: false, loads: 1 });
    await program.eval('setTimeout(() => location.reload(), 0)');
    await until('the reload', async () => (await program.control.evalRaw('return window.__early && window.__early.loads')).value === 2);
    await program.waitForPage('main');
    assert.deepEqual(await program.eval('return window.__early'), { hostApi: 'object', MD: 'undefined', status: false, loads: 2 });
  } finally {
    await program.stop();
  }
});
