// The online update in real windows, against the loopback test bed: from a click on
// "检查更新" to the installer running with "--passive" and the program exiting 0;
// a tampered installer, "稍后", nothing newer, and unsaved work in another window.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { Program, until, windowsTitled } = require('./program');
const { UpdateBed } = require('./update-bed');
const { programVersion } = require('../program-version.js');

const UNTITLED = '未命名 — Norvane Markdown';

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

// Clicks, as a user does, at the centre of the element that the page script `locate` returns.
async function clickOn(program, windowId, locate, window = 'main') {
  const box = await program.eval(`const el = (${locate})(); const r = el.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, window);
  xdotool('mousemove', '--window', windowId, box.x, box.y, 'click', '1');
}

const updateLink = "() => document.getElementById('btn-update')";
const questionButton = (label) => `() => [...document.querySelectorAll('.modal-overlay')].pop().querySelector('.modal-buttons').lastElementChild.parentElement.querySelector('button:nth-child(' + ([...[...document.querySelectorAll('.modal-overlay')].pop().querySelectorAll('button')].findIndex((b) => b.textContent === ${JSON.stringify(label)}) + 1) + ')')`;

function question(program) {
  return program.eval(`const o = [...document.querySelectorAll('.modal-overlay')].pop();
    return o ? { message: o.querySelector('.modal-message').textContent,
      detail: o.querySelector('.modal-detail') ? o.querySelector('.modal-detail').textContent : null } : null;`);
}

async function waitForQuestion(program, message) {
  return until(`the question "${message}"`, async () => {
    const q = await question(program);
    return q && q.message === message && q;
  });
}

async function startProgram(t, bed) {
  const program = await Program.start({ env: bed.env() });
  t.after(() => program.stop());
  await until('the page to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0'));
  const [id] = await until('the main window', () => windowsTitled(UNTITLED).length === 1 && windowsTitled(UNTITLED));
  xdotool('windowfocus', '--sync', id);
  return { program, id };
}

test('a click on "检查更新" installs the verified release: the installer runs with --passive and the program exits 0', async (t) => {
  const bed = await UpdateBed.start();
  t.after(() => bed.stop());
  const installer = bed.installer('release 2.7.0') + '#' + 'x'.repeat(200000) + '\n';
  bed.put('setup.sh', installer);
  bed.publish('2.7.0', 'setup.sh', { notes: '更快的预览', date: '2025-01-31T22:30:00Z' });
  const { program, id } = await startProgram(t, bed);

  await clickOn(program, id, updateLink);
  const offer = await waitForQuestion(program, '发现新版本 v2.7.0');
  assert.match(offer.detail, /^发布时间：\d{4}-\d\d-\d\d \d\d:\d\d\n\n更快的预览$/);
  await clickOn(program, id, questionButton('立即升级'));
  // The one window hands over its documents, none unsaved: no question comes first.
  const outcome = await Promise.race([program.exited.then(() => 'exited'),
    until('the unsaved question', async () => ((await question(program).catch(() => null)) || {}).message === '有未保存的文档' && 'asked')]);
  assert.equal(outcome, 'exited');
  assert.deepEqual(await program.exited, { code: 0, signal: null });
  await until('the installer\'s marker', () => (bed.markerText() || '').split('\n').length >= 3);
  assert.equal(bed.markerText(), `--passive\n${UpdateBed.sha256(installer)}\n`);
});

test('tampered, later, nothing newer, and unsaved work in another window: nothing is installed', async (t) => {
  const bed = await UpdateBed.start();
  t.after(() => bed.stop());
  bed.put('setup.sh', bed.installer('release 2.7.0'));
  bed.publish('2.7.0', 'setup.sh');
  const { program, id } = await startProgram(t, bed);

  // "稍后": nothing is downloaded.
  await clickOn(program, id, updateLink);
  await waitForQuestion(program, '发现新版本 v2.7.0');
  await clickOn(program, id, questionButton('稍后'));
  await until('the run to end', async () => !(await program.eval("return document.getElementById('btn-update').classList.contains('busy')")));
  assert.deepEqual(bed.requested(), ['/files/latest.json']);

  // Unsaved text in another window: the install asks first, and cancelling keeps everything.
  assert.equal((await program.control.openWindow('win-1')).ok, true);
  await program.waitForPage('win-1');
  await until('the second window to start', () => program.eval('return typeof state === "object" && state.tabs.length > 0', 'win-1'));
  const otherId = await until('the second window', () => windowsTitled(UNTITLED).find((w) => w !== id));
  xdotool('windowraise', otherId);
  xdotool('windowfocus', '--sync', otherId);
  await clickOn(program, otherId, "() => document.getElementById('editor')", 'win-1');
  xdotool('type', '--delay', 30, 'draft');
  await until('the unsaved mark', () => windowsTitled(`● ${UNTITLED}`).length === 1);
  // Without a window manager the windows overlap: bring "main" back on top.
  xdotool('windowraise', id);
  xdotool('windowfocus', '--sync', id);
  await clickOn(program, id, updateLink);
  await waitForQuestion(program, '发现新版本 v2.7.0');
  await clickOn(program, id, questionButton('立即升级'));
  const asked = await waitForQuestion(program, '有未保存的文档');
  assert.match(asked.detail, /窗口 win-1：未命名/);
  // Handing over its documents stopped editing in win-1 until the question is answered.
  assert.equal(await program.eval('return editorEl.readOnly', 'win-1'), true);
  await clickOn(program, id, questionButton('取消'));
  await until('win-1 to get its editing back', async () => !(await program.eval('return editorEl.readOnly', 'win-1')));
  assert.deepEqual(bed.requested().filter((p) => !p.startsWith('/files/latest.json')), [], 'nothing was downloaded');
  assert.deepEqual(await program.control.windows(), ['main', 'win-1']);
  assert.equal(await program.eval("return state.dirty && editorEl.value.includes('draft')", 'win-1'), true);

  // A tampered installer: "升级失败" with the verification text, and nothing runs.
  assert.equal(await program.eval('api.onExport(() => []); return true', 'win-1'), true);
  assert.equal(await program.eval('api.onExport(() => []); return true'), true);
  bed.put('setup.sh', bed.installer('tampered'));
  await clickOn(program, id, updateLink);
  await waitForQuestion(program, '发现新版本 v2.7.0');
  await clickOn(program, id, questionButton('立即升级'));
  const failed = await waitForQuestion(program, '升级失败');
  assert.equal(failed.detail, '下载或安装失败：The signature verification failed');
  assert.equal(await program.eval("return document.querySelector('.update-progress')"), null);
  await clickOn(program, id, questionButton('好'));
  // The failure was shown only once the install had ended: an installer would have run by then.
  await until('the run to end', async () => !(await program.eval("return document.getElementById('btn-update').classList.contains('busy')")));
  assert.equal(bed.markerText(), null, 'no installer ran');
  assert.equal(program.child.exitCode, null);

  // Nothing newer.
  bed.publish(programVersion(), 'setup.sh');
  await clickOn(program, id, updateLink);
  await waitForQuestion(program, '已是最新版本');
  await clickOn(program, id, questionButton('好'));
  // A detached installer would have left its mark by now.
  assert.equal(bed.markerText(), null, 'no installer ran at any point');
});
