// Editor windows and open modes in real windows: labels, a window opened with a
// file, switching between tabs and windows with every document kept, and the
// switches that must not lose anything (a silent window, two at once, many in a row).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, windowsTitled } = require('./program');

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

// The page has started and shows its first document.
function started(program, label) {
  return until(`the page of ${label} to start`, async () => {
    const reply = await program.control.evalRaw('return typeof state === "object" && state.tabs.length > 0 && state.activeKey !== null', label);
    return reply.ok && reply.value === true;
  });
}

// The X window of a label: its title is made unique for a moment.
async function xWindowOf(program, label) {
  const probe = `probe ${label} ${Date.now()}`;
  await program.eval(`await hostApi.window.setTitle(${JSON.stringify(probe)})`, label);
  const [id] = await until(`the X window of ${label}`, () => windowsTitled(probe).length === 1 && windowsTitled(probe));
  await program.eval('api.syncDoc(state.path); api.setDirty(state.dirty)', label);
  return id;
}

// Clicks, as a user does, at the centre of an element of a window's page.
async function clickIn(program, label, selector) {
  const id = await xWindowOf(program, label);
  const box = await program.eval(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, label);
  // Without a window manager every window sits at the same place: bring this one up.
  xdotool('windowraise', id);
  xdotool('windowfocus', '--sync', id);
  xdotool('mousemove', '--window', id, box.x, box.y, 'click', '1');
  return id;
}

// Every document of a window, as the page would hand it over.
function documentsOf(program, label) {
  return program.eval(`return exportTabs().map((t) => ({ path: t.path, text: t.text, eol: t.eol, dirty: t.dirty,
    cursor: t.cursor, editorScroll: t.editorScroll, isWelcome: Boolean(t.isWelcome) }))`, label);
}

// Waits until the windows are settled: every page started, none holding, none
// with a document still on its way; resolves with the labels.
async function settledWindows(program) {
  let last = '';
  let stableSince = 0;
  return until('the windows to settle', async () => {
    const labels = await program.control.windows();
    for (const label of labels) {
      const reply = await program.control.evalRaw(
        'return typeof state === "object" && state.tabs.length > 0 && !editingHeld()', label);
      if (!reply.ok || reply.value !== true) return false;
    }
    const now = labels.join(',');
    if (now !== last) { last = now; stableSince = Date.now(); return false; }
    return Date.now() - stableSince > 700 && labels;
  }, 40000);
}

// The texts of every document of every window, sorted: what no switch may change.
async function allTexts(program) {
  const texts = [];
  for (const label of await program.control.windows()) {
    for (const d of await documentsOf(program, label)) texts.push(`${d.path}|${d.dirty}|${d.text}`);
  }
  return texts.sort();
}

const newWindow = (program, pathArg, from = 'main') =>
  program.eval(`return await api.openNewWindow(${JSON.stringify(pathArg)})`, from);

test('windows are labelled with the smallest free number; a missing file opens an empty window', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await started(program, 'main');
  assert.equal(await program.eval('return await api.newWindow()'), 'win-1');
  assert.equal(await newWindow(program, path.join(program.home, 'missing.md')), 'win-2');
  await started(program, 'win-2');
  assert.equal(await program.eval('return state.path', 'win-2'), null);
  await started(program, 'win-1');
  await program.control.requestClose('win-1');
  await until('win-1 to close', async () => !(await program.control.windows()).includes('win-1'));
  assert.equal(await program.eval('return await api.newWindow()'), 'win-1');
  assert.equal((await program.control.openWindow('win-3')).ok, true);
  await program.control.requestClose('win-2');
  await until('win-2 to close', async () => !(await program.control.windows()).includes('win-2'));
  assert.equal(await program.eval('return await api.newWindow()'), 'win-2');
  assert.deepEqual(await program.control.windows(), ['main', 'win-1', 'win-2', 'win-3']);
});

test('a window opened with a CR LF file while its start is slowed shows the file once', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'crlf.md');
  fs.writeFileSync(file, '# 标题\r\n\r\n正文\r\n');
  const program = await Program.start({ home });
  t.after(() => program.stop());
  await started(program, 'main');
  assert.equal((await program.control.request('slow_page_file', { path: '/app.js', ms: 1500 })).ok, true);
  assert.equal(await newWindow(program, file), 'win-1');
  await until('the file in win-1', async () => (await program.control.evalRaw('return state.path', 'win-1')).value === file);
  // The new window's page fetched the slowed script afresh, from the host.
  const { value: served } = await program.control.request('served_page_files');
  assert.equal(served.filter((f) => f === '/app.js').length, 2, served.join(' '));
  assert.deepEqual(await program.eval('return [editorEl.value, state.eol, state.dirty, state.tabs.length]', 'win-1'),
    ['# 标题\n\n正文\n', '\r\n', false, 1]);
  await until('the title with the name', () => windowsTitled('crlf.md — Norvane Markdown').length === 1);
  assert.equal(await program.eval('return state.path'), null, 'window "main" did not take the document');

  await program.eval('window.__beforeReload = true; setTimeout(() => location.reload(), 0)', 'win-1');
  await until('the reload', async () => (await program.control.evalRaw('return window.__beforeReload === undefined', 'win-1')).value === true);
  await program.waitForPage('win-1');
  await started(program, 'win-1');
  // The answer to a later call from the page: a document the host still held would have come before it.
  await program.eval("return await hostApi.invoke('app_version')", 'win-1');
  assert.equal(await program.eval('return state.path', 'win-1'), null, 'a reload does not take the document again');
});

test('three documents move into three windows and back into tabs, every detail kept', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'long.md');
  fs.writeFileSync(file, Array.from({ length: 300 }, (_, i) => `第 ${i} 行`).join('\r\n') + '\r\n');
  const program = await Program.start({ home });
  t.after(() => program.stop());
  await started(program, 'main');
  // The welcome document, the CR LF file with an unsaved edit, caret and scroll, an untitled text.
  await program.eval(`await doOpenPath(${JSON.stringify(file)})`);
  await program.eval(`editorEl.value = '改动\\n' + editorEl.value; editorEl.dispatchEvent(new Event('input'));
    editorEl.setSelectionRange(40, 40); editorEl.scrollTop = 600; captureTab();`);
  await program.eval(`openTab({ text: '', eol: '\\n' }); editorEl.value = '无标题的文字'; editorEl.dispatchEvent(new Event('input'));`);
  const before = await documentsOf(program, 'main');
  assert.equal(before.length, 3);
  assert.deepEqual(before.map((d) => [d.isWelcome, d.path, d.dirty, d.eol]),
    [[true, null, false, '\n'], [false, file, true, '\r\n'], [false, null, true, '\n']]);

  await clickIn(program, 'main', '#btn-openmode');
  const windows = await settledWindows(program);
  assert.deepEqual(windows, ['win-1', 'win-2', 'win-3']);
  assert.equal(await program.eval('return localStorage.getItem("md-editor-open-mode")', 'win-1'), 'windows');
  for (const [i, label] of windows.entries()) {
    const [doc] = await documentsOf(program, label);
    assert.deepEqual({ ...doc, editorScroll: doc.editorScroll > 0 }, { ...before[i], editorScroll: before[i].editorScroll > 0 }, label);
    assert.deepEqual(await program.eval(`return [state.openMode, document.getElementById('tabbar').hidden,
      document.getElementById('openmode-label').textContent, !document.getElementById('st-dirty').hidden]`, label),
    ['windows', true, '窗口', before[i].dirty]);
  }
  await until('the unsaved title of the file', () => windowsTitled('● long.md — Norvane Markdown').length === 1);

  await clickIn(program, 'win-2', '#btn-openmode');
  assert.deepEqual(await settledWindows(program), ['win-2']);
  const merged = await documentsOf(program, 'win-2');
  assert.deepEqual(merged.map((d) => d.text).sort(), before.map((d) => d.text).sort());
  assert.equal(await program.eval('return document.getElementById("toast").textContent', 'win-2'), '已合并为 3 个标签');
  assert.equal(await program.eval('return document.querySelectorAll("#tabbar .tab").length', 'win-2'), 3);

  // Saving the file afterwards writes its own endings.
  const index = merged.findIndex((d) => d.path === file);
  const id = await clickIn(program, 'win-2', `#tabbar .tab:nth-child(${index + 1})`);
  await until('the file to be shown', async () => (await program.eval('return state.path', 'win-2')) === file);
  xdotool('key', '--window', id, 'ctrl+s');
  await until('the file to be saved', () => fs.readFileSync(file, 'utf8').startsWith('改动\r\n第 0 行\r\n'));
  assert.equal(fs.readFileSync(file, 'utf8'), '改动\r\n' + Array.from({ length: 300 }, (_, i) => `第 ${i} 行`).join('\r\n') + '\r\n');
});

// Documents this long travel between page and host as raw texts beside the JSON (a new
// window's file, the gathering, the move and the events that hand them over).
test('long documents with CR LF, CJK and a NUL move into windows and back into tabs byte for byte', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'big.md');
  const lines = Array.from({ length: 6000 }, (_, i) => `第 ${i} 行：中文 "引号" \\ 反斜杠 😀 \u2028 end`);
  fs.writeFileSync(file, '\uFEFF' + lines.join('\r\n') + '\r\n');
  const original = fs.readFileSync(file);
  const untitled = 'x\0"\u2029中'.repeat(5000);
  const program = await Program.start({ home });
  t.after(() => program.stop());
  await started(program, 'main');
  assert.equal(await newWindow(program, file), 'win-1');
  await until('the file in win-1', async () => (await program.control.evalRaw('return state.path', 'win-1')).value === file);
  await program.eval(`openTab({ text: '', eol: '\\n' }); editorEl.value = ${JSON.stringify(untitled)};
    editorEl.dispatchEvent(new Event('input'));`);
  const before = await allTexts(program);
  assert.equal(before.length, 3);

  await clickIn(program, 'main', '#btn-openmode');
  assert.equal((await settledWindows(program)).length, 3);
  assert.ok((await allTexts(program)).every((text, i) => text === before[i]), 'every text kept in windows');
  const [label] = (await program.control.windows()).slice(-1);
  await clickIn(program, label, '#btn-openmode');
  const [kept] = await settledWindows(program);
  assert.ok((await allTexts(program)).every((text, i) => text === before[i]), 'every text kept in tabs');
  assert.deepEqual(await program.eval(`const tab = state.tabs.find((x) => x.path !== null && !x.isWelcome);
    captureTab(); activateTab(tab); return [tab.eol, Boolean(tab.bom), tab.dirty]`, kept), ['\r\n', true, false]);
  assert.equal((await program.eval('return await doSave(false)', kept)) !== false, true);
  assert.ok(fs.readFileSync(file).equals(original), 'the file saved byte for byte');
});

test('the same file in two windows: the unsaved copy survives the move into tabs', async (t) => {
  const home = makeHome();
  const file = path.join(home, 'same.md');
  fs.writeFileSync(file, 'saved\n');
  const program = await Program.start({ home });
  t.after(() => program.stop());
  await started(program, 'main');
  await program.eval(`localStorage.setItem('md-editor-open-mode', 'windows'); await setOpenMode('windows', true);
    await doOpenPath(${JSON.stringify(file)})`);
  assert.equal(await newWindow(program, file), 'win-1');
  await until('the file in win-1', async () => (await program.control.evalRaw('return state.path', 'win-1')).value === file);
  await program.eval("editorEl.value = 'saved\\nedited'; editorEl.dispatchEvent(new Event('input'));", 'win-1');
  await clickIn(program, 'main', '#btn-openmode');
  assert.deepEqual(await settledWindows(program), ['main']);
  assert.deepEqual((await documentsOf(program, 'main')).map((d) => [d.path, d.text, d.dirty]), [[file, 'saved\nedited', true]]);
});

test('a window that does not answer in time stops the switch and nothing changes', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await started(program, 'main');
  await program.eval("editorEl.value = 'main text'; editorEl.dispatchEvent(new Event('input'));");
  assert.equal(await program.eval('return await api.newWindow()'), 'win-1');
  await started(program, 'win-1');
  // win-1 holds its answer back beyond the host's bound.
  await program.eval('api.onExport(() => new Promise((r) => setTimeout(() => r(exportTabs()), 8000)))', 'win-1');
  await clickIn(program, 'main', '#btn-openmode');
  // Meanwhile win-1 has handed over what it holds: typing there changes nothing.
  await until('win-1 to be held', () => program.eval('return document.getElementById("btn-openmode").disabled', 'win-1'));
  const held = await program.eval('return [editorEl.value, state.dirty]', 'win-1');
  const id = await clickIn(program, 'win-1', '#editor');
  xdotool('type', '--window', id, '--delay', 20, 'typed');
  xdotool('key', '--window', id, 'BackSpace');
  assert.deepEqual(await program.eval('return [editorEl.value, state.dirty]', 'win-1'), held);
  await until('the switch to be given up', async () =>
    (await program.eval("return document.getElementById('toast').textContent")).startsWith('切换失败'), 15000);
  assert.match(await program.eval("return document.getElementById('toast').textContent"), /win-1/);
  assert.deepEqual(await program.control.windows(), ['main', 'win-1']);
  assert.deepEqual(await program.eval(`return [state.openMode, localStorage.getItem('md-editor-open-mode'),
    document.getElementById('openmode-label').textContent, document.getElementById('tabbar').hidden, editorEl.readOnly, editorEl.value]`),
  ['tabs', 'tabs', '标签', false, false, 'main text']);
  await until('win-1 to get its editing back', async () => (await program.eval('return editorEl.readOnly', 'win-1')) === false);
});

test('two switches at once and twenty in a row keep every document and at least one window', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await started(program, 'main');
  await program.eval("editorEl.value = 'first'; editorEl.dispatchEvent(new Event('input'));");
  assert.equal(await program.eval('return await api.newWindow()'), 'win-1');
  await started(program, 'win-1');
  await program.eval("editorEl.value = 'second'; editorEl.dispatchEvent(new Event('input'));", 'win-1');
  const texts = await allTexts(program);

  // Two windows click at the same moment: first in opposite directions, then both the same way.
  const clickAtOnce = (labels) => Promise.all(labels.map((label) =>
    program.eval("setTimeout(() => document.getElementById('btn-openmode').click(), 0)", label)));
  await program.eval("await setOpenMode('windows', true)", 'win-1');
  await clickAtOnce(['main', 'win-1']);
  let windows = await settledWindows(program);
  assert.ok(windows.length >= 1);
  assert.deepEqual(await allTexts(program), texts);
  if (windows.length === 1) {
    await program.eval("document.getElementById('btn-openmode').click()", windows[0]);
    windows = await settledWindows(program);
  }
  await Promise.all(windows.map((label) => program.eval("await setOpenMode('tabs', true)", label)));
  await clickAtOnce(windows.slice(0, 2));
  windows = await settledWindows(program);
  assert.ok(windows.length >= 1);
  assert.deepEqual(await allTexts(program), texts);

  for (let i = 0; i < 20; i++) {
    await program.eval("document.getElementById('btn-openmode').click()", windows[windows.length - 1]);
    windows = await settledWindows(program);
    assert.ok(windows.length >= 1, `switch ${i}`);
    assert.deepEqual(await allTexts(program), texts, `switch ${i}`);
  }
  assert.equal(program.child.exitCode, null, 'the program still runs');
});

test('migrate_apply refuses what would lose a document and keeps the program running', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  await started(program, 'main');
  const call = (args) => program.eval(`try { return { ok: await hostApi.invoke('migrate_apply', ${JSON.stringify(args)}) }; }
    catch (e) { return { error: String(e) }; }`);
  assert.deepEqual(await call({ mode: 'Tabs', docs: [], keepLabel: 'main' }), { error: '未知模式 Tabs' });
  assert.match((await call({ mode: 'tabs', docs: {}, keepLabel: 'main' })).error, /invalid args `docs`/);
  assert.match((await call({ mode: 'tabs', docs: [] })).error, /invalid args `keepLabel`/);
  assert.deepEqual(await call({ mode: 'tabs', docs: [], keepLabel: 'win-5' }), { error: '窗口 win-5 已不存在，文档保持原样' });
  assert.deepEqual(await program.control.windows(), ['main']);
  assert.deepEqual(await call({ mode: 'windows', docs: [], keepLabel: 'main' }), { ok: null });
  await until('one blank window', async () => JSON.stringify(await program.control.windows()) === '["win-1"]');
  await started(program, 'win-1');
  assert.equal(await program.eval('return state.path', 'win-1'), null);
  assert.equal(program.child.exitCode, null);
});

test('a stored "windows" mode applies at the next start without moving anything', async (t) => {
  const home = makeHome();
  const first = await Program.start({ home });
  await started(first, 'main');
  await first.eval("localStorage.setItem('md-editor-open-mode', 'windows')");
  await first.stop(500);
  const program = await Program.start({ home });
  t.after(() => program.stop());
  await started(program, 'main');
  await until('the stored mode', async () => (await program.eval("return document.getElementById('openmode-label').textContent")) === '窗口');
  // The answer to a later call from the page: a move started with the mode would have asked the host first.
  await program.eval("return await hostApi.invoke('app_version')");
  assert.deepEqual(await program.control.windows(), ['main']);
  assert.deepEqual(await program.eval(`return [state.openMode, document.getElementById('openmode-label').textContent,
    document.getElementById('tabbar').hidden, editorEl.readOnly]`), ['windows', '窗口', true, false]);
});
