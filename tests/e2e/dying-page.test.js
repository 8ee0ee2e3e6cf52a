// A window whose page dies says so and offers to load it again; a close request on
// such a window closes it at once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { Program, until, windowsTitled } = require('./program');
const { webProcesses } = require('./processes');
const { programVersion } = require('../program-version.js');

test('when the web process dies every window says so, reloads on request, and closes at once', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  assert.equal((await program.control.openWindow('win-1')).ok, true);
  await program.waitForPage('win-1');
  assert.equal(await program.control.notice('main'), null);

  const victims = webProcesses(program.child.pid);
  assert.ok(victims.length > 0, 'a web process serves the pages');
  for (const pid of victims) process.kill(pid, 'SIGKILL');

  for (const w of ['main', 'win-1']) {
    const notice = await until(`the notice in ${w}`, () => program.control.notice(w));
    assert.equal(notice.text, '此窗口的页面已意外停止，显示的内容已过时，未保存的修改已丢失。');
    assert.equal(notice.button.label, '重新载入页面');
  }

  // Nobody is left to answer a close request: the window goes at once.
  await program.control.requestClose('win-1');
  await until('win-1 to close', async () => !(await program.control.windows()).includes('win-1'));

  // The user presses the notice's button: the page comes back and the notice goes.
  const notice = await program.control.notice('main');
  const [id] = await until('the main window', () => windowsTitled('未命名 — Norvane Markdown'));
  execFileSync('xdotool', ['mousemove', '--window', id, String(notice.button.x), String(notice.button.y), 'click', '1']);
  await program.waitForPage('main');
  await until('the notice to go', async () => (await program.control.notice('main')) === null);
  assert.equal(await program.eval("return await hostApi.invoke('app_version')"), programVersion());
});
