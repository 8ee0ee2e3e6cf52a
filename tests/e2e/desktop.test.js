// The program and the desktop around it: the CLIPBOARD selection as other programs
// see it (xclip), the file manager and the browser reached through stand-ins that
// the test registers in its private home and on its private session bus, and a
// window that closes itself.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Program, makeHome, until, sleep, windowsTitled } = require('./program');

const ONLY_WEB_LINKS = '仅允许打开 http/https 链接';

// Starts one of the stand-ins (Python scripts beside this file) and waits until it
// says "ready"; `printed` holds what it has printed so far.
async function startStandIn(t, name, args = [], env = process.env) {
  // Debian's own Python, which has the GObject and X bindings.
  const child = spawn('/usr/bin/python3', [path.join(__dirname, 'stand-ins', name), ...args],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(() => { if (child.exitCode === null) child.kill(); });
  const standIn = { child, printed: '' };
  child.stdout.on('data', (d) => { standIn.printed += d; });
  await until(`the stand-in ${name}`, () => standIn.printed.includes('ready'));
  return standIn;
}

// --- the clipboard as another program sees it --------------------------------

function clipboardOut(target = 'UTF8_STRING') {
  return execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', target], { timeout: 10000 });
}

// Puts `bytes` on the clipboard from another program, which serves them until stopped.
async function clipboardFromXclip(t, bytes, target = 'UTF8_STRING') {
  const xclip = spawn('xclip', ['-i', '-quiet', '-selection', 'clipboard', '-t', target], { stdio: ['pipe', 'ignore', 'ignore'] });
  t.after(() => { if (xclip.exitCode === null) xclip.kill(); });
  xclip.stdin.end(bytes);
  await until('xclip to own the clipboard', () => {
    try {
      return clipboardOut(target).equals(bytes);
    } catch {
      return false;
    }
  });
  return xclip;
}

const invoke = (program, command, args = {}) =>
  program.eval(`return await hostApi.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);

test('the clipboard: text both ways, and a file as file managers copy it', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());

  await t.test('written text reaches other programs byte for byte, LF kept', async () => {
    for (const text of ['一行\n两行 ✓ 😀\n', '', 'tab\there\n\nend']) {
      assert.equal(await invoke(program, 'write_clipboard_text', { text }), null);
      assert.equal(clipboardOut().toString('utf8'), text);
      assert.equal(clipboardOut('text/plain;charset=utf-8').toString('utf8'), text);
    }
  });

  await t.test("another program's text is read back", async (tt) => {
    const xclip = await clipboardFromXclip(tt, Buffer.from('来自 xclip\nline 2\n'));
    assert.equal(await invoke(program, 'read_clipboard_text'), '来自 xclip\nline 2\n');
    xclip.kill();
  });

  await t.test('a text with a NUL is read up to the NUL', async (tt) => {
    const xclip = await clipboardFromXclip(tt, Buffer.from('ab\0cd'));
    assert.equal(await invoke(program, 'read_clipboard_text'), 'ab');
    xclip.kill();
  });

  await t.test('a clipboard without text reads as the empty text', async (tt) => {
    const xclip = await clipboardFromXclip(tt, Buffer.from([0x89, 0x50, 0x4e, 0x47]), 'image/png');
    assert.equal(await invoke(program, 'read_clipboard_text'), '');
    xclip.kill();
  });

  await t.test('a copied file is offered as its file:// address and its path', async () => {
    const folder = path.join(program.home, 'my notes');
    fs.mkdirSync(folder);
    const file = path.join(folder, '笔记 #1.md');
    fs.writeFileSync(file, 'x');
    // A relative path counts from the program's working folder, its home here.
    for (const [given, absolute] of [[file, file], ['my notes/笔记 #1.md', file], [folder, folder],
      [path.join(program.home, 'missing.md'), path.join(program.home, 'missing.md')]]) {
      assert.equal(await invoke(program, 'copy_file_to_clipboard', { path: given }), null);
      const address = pathToFileURL(absolute).href;
      const targets = clipboardOut('TARGETS').toString().split('\n');
      for (const target of ['text/uri-list', 'x-special/gnome-copied-files', 'UTF8_STRING']) assert.ok(targets.includes(target), target);
      assert.equal(clipboardOut('text/uri-list').toString(), `${address}\r\n`);
      assert.equal(clipboardOut('x-special/gnome-copied-files').toString(), `copy\n${address}`);
      assert.equal(clipboardOut().toString(), absolute);
    }
  });

  await t.test('reading the text of a file copied by this program gives its path', async () => {
    assert.equal(await invoke(program, 'copy_file_to_clipboard', { path: '/tmp/a b.md' }), null);
    assert.equal(await invoke(program, 'read_clipboard_text'), '/tmp/a b.md');
  });
});

test('text written to the clipboard outlives the program where a clipboard manager runs', async (t) => {
  const manager = await startStandIn(t, 'clipboard_manager.py');
  const program = await Program.start();
  t.after(() => program.stop());
  const text = '保留 kept\nafter the end\n';
  assert.equal(await invoke(program, 'write_clipboard_text', { text }), null);
  // Handed to the manager at once, not only at a normal exit: even a killed program's
  // text stays.
  await until('the manager to save it', () => manager.printed.includes('saved'));
  program.child.kill('SIGKILL');
  await program.exited;
  await until('the manager to serve it', () => {
    try {
      return clipboardOut().toString('utf8') === text;
    } catch {
      return false;
    }
  });
});

// --- the file manager and the browser, reached through stand-ins ---------------

// A session bus of the test's own, with nothing on it that the test did not start.
async function privateBus(home) {
  const config = path.join(home, 'bus.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${path.join(home, 'bus')}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  const daemon = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let printed = '';
  daemon.stdout.on('data', (d) => { printed += d; });
  const address = await until('the private bus', () => printed.includes('\n') && printed.trim());
  return { address, stop: () => daemon.kill() };
}

// Stand-in default handlers for web links and for folders. Each writes the arguments
// it was started with to `log`, one JSON line per start.
function registerHandlers(home, log) {
  const recorder = path.join(home, 'record-start');
  fs.writeFileSync(recorder, `#!/usr/bin/python3
import json, sys
with open(${JSON.stringify(log)}, 'a') as f:
    f.write(json.dumps(sys.argv[1:]) + '\\n')
`, { mode: 0o755 });
  const applications = path.join(home, 'data', 'applications');
  fs.mkdirSync(applications, { recursive: true });
  const desktopFile = (name, kind, types) => fs.writeFileSync(path.join(applications, name), `[Desktop Entry]
Type=Application
Name=${name}
Exec=${recorder} ${kind} %u
MimeType=${types}
NoDisplay=true
`);
  desktopFile('test-browser.desktop', 'browser', 'x-scheme-handler/http;x-scheme-handler/https;');
  desktopFile('test-folders.desktop', 'folders', 'inode/directory;');
  fs.writeFileSync(path.join(home, 'config', 'mimeapps.list'), `[Default Applications]
x-scheme-handler/http=test-browser.desktop
x-scheme-handler/https=test-browser.desktop
inode/directory=test-folders.desktop
`);
}

const lines = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);

test('the file manager and web links, through the desktop and never through a shell', async (t) => {
  const home = makeHome();
  const starts = path.join(home, 'starts.log');
  const shown = path.join(home, 'shown.log');
  registerHandlers(home, starts);

  // The program takes its session bus from the environment it is started with.
  const bus = await privateBus(home);
  const saved = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  let program;
  try {
    program = await Program.start({ home });
  } finally {
    if (saved === undefined) delete process.env.DBUS_SESSION_BUS_ADDRESS;
    else process.env.DBUS_SESSION_BUS_ADDRESS = saved;
    t.after(async () => {
      if (program) await program.stop();
      bus.stop();
    });
  }

  const folder = path.join(home, 'a folder');
  fs.mkdirSync(folder);
  const file = path.join(folder, '--version 笔记.md');
  fs.writeFileSync(file, 'x');
  const href = (p) => pathToFileURL(p).href;

  await t.test('with no file manager on the bus, the folder opens with the default handler', async () => {
    assert.equal(await invoke(program, 'reveal_in_explorer', { path: file }), null);
    assert.equal(await invoke(program, 'reveal_in_explorer', { path: folder }), null);
    await until('both starts', () => lines(starts).length === 2);
    // GLib hands a local address to the handler as the plain absolute path: never an
    // option, and never the file itself.
    assert.deepEqual(lines(starts), [['folders', folder], ['folders', folder]]);
  });

  await t.test('with a file manager on the bus, it shows the file selected or the folder', async (tt) => {
    await startStandIn(tt, 'file_manager.py', [shown], { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address });
    assert.equal(await invoke(program, 'reveal_in_explorer', { path: file }), null);
    assert.equal(await invoke(program, 'reveal_in_explorer', { path: 'a folder' }), null);
    assert.deepEqual(lines(shown), [
      { method: 'ShowItems', uris: [href(file)] },
      { method: 'ShowFolders', uris: [href(folder)] },
    ]);
    assert.equal(lines(starts).length, 2, 'nothing else was started');
  });

  await t.test('a path that does not exist answers null and starts nothing', async () => {
    const before = { shown: lines(shown).length, starts: lines(starts).length };
    for (const p of [path.join(home, 'missing.md'), '', '--help']) {
      assert.equal(await invoke(program, 'reveal_in_explorer', { path: p }), null);
    }
    // A later request for a file that exists (with no file manager on the bus now) opens
    // its folder; whatever those had started would have come first.
    assert.equal(await invoke(program, 'reveal_in_explorer', { path: file }), null);
    await until('the later request', () => lines(starts).length > before.starts);
    assert.deepEqual(lines(starts).slice(before.starts), [['folders', folder]]);
    assert.equal(lines(shown).length, before.shown);
  });

  await t.test('a web link reaches the default browser whole, as one argument', async () => {
    const before = lines(starts).length;
    const marker = path.join(home, 'ran');
    const links = ['https://example.org/a b?q=$(touch ' + marker + ')&x=`y`#frag', 'http://例子.测试/路径'];
    for (const url of links) assert.equal(await invoke(program, 'open_external', { url }), null);
    await until('the browser starts', () => lines(starts).length === before + 2);
    // Two handlers run side by side: their lines may come in either order.
    assert.deepEqual(lines(starts).slice(before).sort(), links.map((url) => ['browser', url]).sort());
    assert.equal(fs.existsSync(marker), false);
  });

  await t.test('refused links reach nothing', async () => {
    const before = lines(starts).length;
    for (const url of ['HTTPS://example.org', 'Http://example.org', 'http:/example.org', 'ftp://example.org',
      'mailto:a@example.org', '#top', 'file:///etc/passwd', 'javascript:alert(1)', '--help']) {
      const reply = await program.control.evalRaw(`return await hostApi.invoke('open_external', ${JSON.stringify({ url })})`);
      assert.deepEqual([reply.ok, reply.error], [false, ONLY_WEB_LINKS], url);
    }
    // A later link that is let through starts the browser after anything those started.
    const later = 'https://example.org/later';
    assert.equal(await invoke(program, 'open_external', { url: later }), null);
    await until('the later link', () => lines(starts).some(([, url]) => url === later));
    assert.deepEqual(lines(starts).slice(before), [['browser', later]]);
  });
});

// --- windows ------------------------------------------------------------------

test('force_close removes the calling window; on the last one the program ends with status 0', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  assert.equal((await program.control.openWindow('win-1')).ok, true);
  await program.waitForPage('win-1');
  assert.equal(await invoke(program, 'get_window_count'), 2);

  // The page that closes itself is gone before anyone could read its answer.
  await program.eval("hostApi.invoke('force_close', {}); return true", 'win-1');
  await until('win-1 to go', async () => (await program.control.windows()).length === 1);
  assert.deepEqual(await program.control.windows(), ['main']);
  assert.equal(await invoke(program, 'get_window_count'), 1);

  // The program may end before the control socket answers.
  await program.control.evalRaw("hostApi.invoke('force_close', {}); return true", 'main');
  const exit = await Promise.race([program.exited, sleep(10000).then(() => 'still running')]);
  assert.deepEqual(exit, { code: 0, signal: null });
});

test('a message box shows its caption as written and answers 0 once it is closed', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await program.eval(`window.__box = 'open';
    hostApi.invoke('message_box', { title: '提示 %s %n', message: '正文 %d', detail: '<b>细节</b>' })
      .then((answer) => { window.__box = answer; });
    return true`);
  const [box] = await until('the box', () => windowsTitled('提示 %s %n').length === 1 && windowsTitled('提示 %s %n'));
  assert.equal(await program.eval('return window.__box'), 'open');
  execFileSync('xdotool', ['windowfocus', '--sync', box]);
  execFileSync('xdotool', ['key', '--window', box, 'Return']);
  await until('the answer', async () => (await program.eval('return window.__box')) === 0);
  assert.deepEqual(windowsTitled('提示 %s %n'), []);
});
