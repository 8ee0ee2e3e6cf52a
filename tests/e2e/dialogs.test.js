// The open, save and folder dialogs as the user meets them: real GTK file
// choosers driven with xdotool, their answers read from the page through the
// host API, and the bytes they leave on disk.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, sleep, windowsTitled } = require('./program');
const { programVersion } = require('../program-version.js');

const OPEN = '打开 Markdown 文件';
const SAVE = '保存';
const SAVE_AS = '另存为';
const FOLDER = '选择文件夹';
const DIALOG_TITLES = [OPEN, SAVE, SAVE_AS, FOLDER];
const DISMISSED = '{"ok":false,"canceled":true}';
// Enough for the chooser to build a view or load a folder before the next key.
const SETTLE_MS = 300;

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

// The raw JSON of a success record, keys in the order the host writes them.
const fileRecord = (file, text, eol, { bom, lossy } = {}) =>
  JSON.stringify({ ok: true, path: file, name: path.basename(file), text, eol,
    ...(bom ? { bom } : {}), ...(lossy ? { lossy } : {}) });

// A home whose Documents folder is a private one with a non-ASCII name.
function homeWithDocuments() {
  const home = makeHome();
  const documents = path.join(home, '我的文档');
  fs.mkdirSync(documents);
  fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documents}"\n`);
  return { home, documents };
}

// Starts a command without waiting for it; its answer is kept in the page as raw JSON,
// or as the rejection text.
let started = 0;
async function begin(program, command, args, window = 'main') {
  const key = `call${++started}`;
  await program.eval(`
    window.__dialogCalls = window.__dialogCalls || {};
    hostApi.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}).then(
      (value) => { window.__dialogCalls[${JSON.stringify(key)}] = { json: JSON.stringify(value) }; },
      (error) => { window.__dialogCalls[${JSON.stringify(key)}] = { rejected: String(error && error.message || error) }; });
    return true`, window);
  return { key, window };
}

// The answer so far: null while the command still waits.
function answerSoFar(program, call) {
  return program.eval(`return (window.__dialogCalls || {})[${JSON.stringify(call.key)}] || null`, call.window);
}

async function answerOf(program, call) {
  const answer = await until(`the answer of ${call.key}`, () => answerSoFar(program, call));
  if (answer.rejected !== undefined) throw new Error(`rejected: ${answer.rejected}`);
  return answer.json;
}

// Waits for the one visible dialog with this title and gives it the keyboard.
async function dialogTitled(title) {
  const [id] = await until(`the dialog "${title}"`, () => {
    const ids = windowsTitled(title);
    return ids.length === 1 && ids;
  });
  xdotool('windowfocus', '--sync', id);
  await sleep(SETTLE_MS);
  return id;
}

const dialogGone = (title) => until(`the dialog "${title}" to close`, () => windowsTitled(title).length === 0);

// A visible window that a dialog owns, such as its replace question.
function ownedWindow(owner) {
  const ids = xdotool('search', '--onlyvisible', '--name', '.*').split('\n').filter(Boolean);
  return ids.find((id) => {
    try {
      const transient = execFileSync('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' });
      const match = transient.match(/window id # (0x[0-9a-f]+)/i);
      return match && Number(match[1]) === Number(owner);
    } catch {
      return false; // gone meanwhile
    }
  });
}

// Types a path into the chooser's location bar and confirms it. Alt+Home first
// leaves the "Recent" view, where GTK keeps the folder chooser's Open button
// insensitive whatever is typed.
async function chooseByLocation(title, text) {
  xdotool('key', 'alt+Home');
  await sleep(SETTLE_MS);
  xdotool('key', 'ctrl+l');
  await sleep(SETTLE_MS);
  xdotool('type', '--delay', 20, text);
  await sleep(SETTLE_MS);
  // The location's completion list may open after the typing settled, even after a first
  // Return: each time it takes a Return to close itself, and the dialog is still there for another.
  for (let tries = 0; tries < 5 && windowsTitled(title).length; tries++) {
    xdotool('key', 'Return');
    await sleep(SETTLE_MS);
  }
}

// A folder with every kind of entry the listing treats apart. The chooser's
// completion offers sub-folders only; with no common prefix among them it adds
// nothing to a typed path.
function folderFixture(root) {
  const folder = path.join(root, 'notes');
  fs.mkdirSync(folder);
  for (const d of ['Zeta', 'alpha', '.git']) fs.mkdirSync(path.join(folder, d));
  const files = ['b.md', 'A.MD', 'c.Markdown', '10.md', '2.md', 'é.md', 'k.m\u212Ad', 'notes.txt',
    'x.mdx', 'README', 'trail.', '.hidden.md'];
  for (const f of files) fs.writeFileSync(path.join(folder, f), f);
  fs.symlinkSync(path.join(folder, 'alpha'), path.join(folder, 'link-to-alpha'));
  fs.symlinkSync(path.join(folder, 'alpha'), path.join(folder, 'folder-link.md'));
  fs.symlinkSync(path.join(folder, 'b.md'), path.join(folder, 'linked.md'));
  const entry = (name, isDir) => ({ name, path: `${folder}/${name}`, isDir });
  const listing = [
    entry('alpha', true), entry('Zeta', true),
    entry('10.md', false), entry('2.md', false), entry('A.MD', false), entry('b.md', false),
    entry('c.Markdown', false), entry('folder-link.md', false), entry('k.m\u212Ad', false),
    entry('linked.md', false), entry('notes.txt', false), entry('é.md', false),
  ];
  return { folder, listing };
}

test('the open, save and folder dialogs', async (t) => {
  const { home, documents } = homeWithDocuments();
  const work = path.join(home, 'work');
  fs.mkdirSync(work);
  const program = await Program.start({ home });
  t.after(async () => {
    await program.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });

  // A failed check must not leave a dialog open for the next one.
  t.afterEach(() => until('every dialog to close', async () => {
    const open = DIALOG_TITLES.flatMap((title) => windowsTitled(title));
    for (const id of open) {
      xdotool('windowfocus', '--sync', id);
      xdotool('key', 'Escape');
      await sleep(SETTLE_MS);
    }
    return open.length === 0;
  }));

  await t.test('each dialog opens with its title and no owner; Escape answers only ok false and canceled true', async () => {
    const CASES = [
      ['open_file_dialog', {}, OPEN],
      ['save_file', { content: 'x', saveAs: false, eol: '\n', currentPath: null }, SAVE],
      ['save_file', { content: 'x', saveAs: true, eol: '\n' }, SAVE_AS],
      ['open_dir_dialog', {}, FOLDER],
    ];
    for (const [command, args, title] of CASES) {
      const call = await begin(program, command, args);
      const id = await dialogTitled(title);
      assert.match(execFileSync('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' }), /not found/, title);
      xdotool('key', 'Escape');
      assert.equal(await answerOf(program, call), DISMISSED, title);
      await dialogGone(title);
    }
    assert.deepEqual(fs.readdirSync(documents), [], 'a dismissed save writes nothing');
  });

  await t.test('an untitled save suggests 未命名.md in the Documents folder; confirming writes the text with its endings', async () => {
    const untitled = path.join(documents, '未命名.md');
    const CASES = [
      // [saveAs, eol, title, bytes on disk]
      [false, '\r\n', SAVE, '第一行\r\n\r\n二\r\n'],
      [true, '\n', SAVE_AS, '第一行\n\n二\n'],
      // Only "\r\n" changes the bytes; any other ending is echoed and written as LF.
      [false, '\r', SAVE, '第一行\n\n二\n'],
    ];
    for (const [saveAs, eol, title, bytes] of CASES) {
      const call = await begin(program, 'save_file', { content: '第一行\n\n二\n', saveAs, eol, currentPath: null });
      await dialogTitled(title);
      xdotool('key', 'Return');
      assert.equal(await answerOf(program, call), fileRecord(untitled, '', eol), title);
      assert.deepEqual(fs.readFileSync(untitled), Buffer.from(bytes), JSON.stringify(eol));
      fs.rmSync(untitled);
    }
  });

  await t.test('a file that vanished suggests its old path under "保存"; save-as of an existing file asks before replacing it', async () => {
    const vanished = path.join(work, 'vanished.md');
    let call = await begin(program, 'save_file', { content: 'back\n', saveAs: false, eol: '\n', currentPath: vanished });
    await dialogTitled(SAVE);
    xdotool('key', 'Return');
    assert.equal(await answerOf(program, call), fileRecord(vanished, '', '\n'));
    assert.equal(fs.readFileSync(vanished, 'utf8'), 'back\n');

    const existing = path.join(work, 'existing.md');
    fs.writeFileSync(existing, 'a much longer old text that must not survive\n');
    call = await begin(program, 'save_file', { content: 'new\nend', saveAs: true, eol: '\r\n', currentPath: existing });
    const id = await dialogTitled(SAVE_AS);
    xdotool('key', 'Return');
    await until('the replace question', () => ownedWindow(id));
    assert.equal(await answerSoFar(program, call), null, 'no answer before the question is answered');
    assert.equal(fs.readFileSync(existing, 'utf8'), 'a much longer old text that must not survive\n');
    // The question holds the keyboard while it is up; its default is to replace.
    xdotool('key', 'Return');
    assert.equal(await answerOf(program, call), fileRecord(existing, '', '\r\n'));
    assert.equal(fs.readFileSync(existing, 'utf8'), 'new\r\nend');
  });

  await t.test('an empty currentPath opens an empty name box; a typed path is written', async () => {
    const typed = path.join(work, 'typed.md');
    const call = await begin(program, 'save_file', { content: 'typed\n', saveAs: false, eol: '\r\n', currentPath: '' });
    await dialogTitled(SAVE);
    // Typed into a box that held a suggestion, the path would come out changed.
    xdotool('type', '--delay', 20, typed);
    await sleep(SETTLE_MS);
    xdotool('key', 'Return');
    assert.equal(await answerOf(program, call), fileRecord(typed, '', '\r\n'));
    assert.equal(fs.readFileSync(typed, 'utf8'), 'typed\r\n');
  });

  await t.test('a file chosen in the open dialog answers its record: text decoded, endings and mark found', async () => {
    const file = path.join(work, 'chosen.md');
    fs.writeFileSync(file, Buffer.concat([Buffer.from('\ufeff# 标题\r\ncaf'), Buffer.from([0xe9]), Buffer.from('\r\n')]));
    const call = await begin(program, 'open_file_dialog', {});
    await dialogTitled(OPEN);
    await chooseByLocation(OPEN, file);
    assert.equal(await answerOf(program, call), fileRecord(file, '# 标题\ncaf\ufffd\n', '\r\n', { bom: true, lossy: true }));
  });

  const { folder, listing } = folderFixture(work);

  await t.test('a folder chosen in the folder dialog answers its listing', async () => {
    const call = await begin(program, 'open_dir_dialog', {});
    await dialogTitled(FOLDER);
    await chooseByLocation(FOLDER, `${folder}/`);
    assert.equal(await answerOf(program, call),
      JSON.stringify({ ok: true, path: folder, name: 'notes', entries: listing }));
  });

  await t.test('read_dir over a real folder: sub-folders first, each group by the lower-cased name', async () => {
    const read = (p) => program.eval(`return JSON.stringify(await hostApi.invoke('read_dir', { path: ${JSON.stringify(p)} }))`);
    assert.equal(await read(folder), JSON.stringify({ ok: true, path: folder, name: 'notes', entries: listing }));
    // A folder written with its trailing separator joins without doubling it.
    assert.equal(await read(`${folder}/`), JSON.stringify({ ok: true, path: `${folder}/`, name: 'notes', entries: listing }));
    const root = JSON.parse(await read('/'));
    assert.equal(root.name, '');
    assert.ok(root.entries.length > 0 && root.entries.every((e) => e.path === `/${e.name}`));
    for (const [given, error] of [
      [path.join(folder, 'b.md'), 'Not a directory (os error 20)'],
      [path.join(folder, 'missing'), 'No such file or directory (os error 2)'],
    ]) {
      assert.equal(await read(given), JSON.stringify({ ok: false, error }), given);
    }
  });

  await t.test('argument errors reject save_file before any dialog appears', async () => {
    const CASES = [
      [{ content: 'x', saveAs: false, eol: '\n', currentPath: 3 }, /^invalid args `currentPath` for command `save_file`: ./],
      [{ saveAs: true, eol: '\n' }, /^invalid args `content` for command `save_file`: command save_file missing required key content$/],
      [{ content: 'x', saveAs: 'yes', eol: '\n' }, /^invalid args `saveAs` for command `save_file`: ./],
    ];
    for (const [args, rejection] of CASES) {
      const call = await begin(program, 'save_file', args);
      const answer = await until('the rejection', () => answerSoFar(program, call));
      assert.match(answer.rejected ?? `answered ${answer.json}`, rejection);
    }
    // Dialogs show one at a time in order: a later dialog on screen means none came before it.
    const later = await begin(program, 'open_file_dialog', {});
    await dialogTitled(OPEN);
    assert.deepEqual([...windowsTitled(SAVE), ...windowsTitled(SAVE_AS)], []);
    xdotool('key', 'Escape');
    assert.equal(await answerOf(program, later), DISMISSED);
  });

  await t.test('one dialog at a time: a second request waits for the first and then shows, in order', async () => {
    const first = await begin(program, 'open_file_dialog', {});
    const second = await begin(program, 'open_dir_dialog', {});
    await dialogTitled(OPEN);
    await sleep(500);
    assert.deepEqual(windowsTitled(FOLDER), [], 'the second dialog waits');
    xdotool('key', 'Escape');
    assert.equal(await answerOf(program, first), DISMISSED);
    await dialogTitled(FOLDER);
    assert.equal(await answerSoFar(program, second), null);
    xdotool('key', 'Escape');
    assert.equal(await answerOf(program, second), DISMISSED);
  });

  await t.test("a window that closes while its save dialog is up: the confirmed save is written, its queued dialog never shows", async () => {
    assert.equal((await program.control.openWindow('win-1')).ok, true);
    await program.waitForPage('win-1');
    const target = path.join(work, 'from-closed-window.md');
    await begin(program, 'save_file', { content: 'kept\n', saveAs: true, eol: '\n', currentPath: target }, 'win-1');
    await dialogTitled(SAVE_AS);
    await begin(program, 'open_file_dialog', {}, 'win-1');
    assert.equal(await program.eval("return await hostApi.invoke('force_close', {})", 'win-1'), null);
    await until('win-1 to close', async () => !(await program.control.windows()).includes('win-1'));

    await dialogTitled(SAVE_AS);
    xdotool('key', 'Return');
    await dialogGone(SAVE_AS);
    await until('the confirmed save', () => fs.existsSync(target) && fs.readFileSync(target, 'utf8') === 'kept\n');
    // The queue is first come, first shown: the dialog now on screen is main's own later
    // request only if win-1's queued one was dropped.
    const later = await begin(program, 'open_file_dialog', {});
    await dialogTitled(OPEN);
    xdotool('key', 'Escape');
    assert.equal(await answerOf(program, later), DISMISSED, 'a request of a closed window shows no dialog');
    assert.deepEqual(windowsTitled(OPEN), []);
    assert.equal(await program.eval("return await hostApi.invoke('app_version')"), programVersion());
  });
});

test('a dialog destroyed rather than answered counts as dismissed, and the next dialog still shows', async (t) => {
  const program = await Program.start();
  t.after(() => program.stop());
  const BOX = '一个消息框';

  // Destroying the dialog's X window, as a window manager or another client may.
  const CASES = [
    ['open_file_dialog', {}, OPEN, DISMISSED],
    ['message_box', { title: BOX, message: '正文' }, BOX, '0'],
    ['save_file', { content: 'x', saveAs: true, eol: '\n' }, SAVE_AS, DISMISSED],
  ];
  for (const [command, args, title, answer] of CASES) {
    const call = await begin(program, command, args);
    const id = await dialogTitled(title);
    xdotool('windowclose', id);
    assert.equal(await answerOf(program, call), answer, title);
  }
  const next = await begin(program, 'open_dir_dialog', {});
  await dialogTitled(FOLDER);
  xdotool('key', 'Escape');
  assert.equal(await answerOf(program, next), DISMISSED);
  assert.equal(await program.eval("return await hostApi.invoke('app_version')"), programVersion());
});
