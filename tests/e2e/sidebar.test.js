// The folder sidebar in a real window: the launch file's folder as the tree, double clicks that
// expand a folder and open a file, and the root remembered across a restart.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, windowsTitled } = require('./program');

const TITLE = (name) => `${name} — Norvane Markdown`;

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

// The rows the user sees: [depth, name, marked].
function visibleRows(program) {
  return program.eval(`return [...document.querySelectorAll('#sb-body .tree-row')]
    .filter((r) => r.getClientRects().length > 0)
    .map((r) => [Number(r.dataset.depth), r.querySelector('.tree-name').textContent, r.classList.contains('active')])`);
}

// Double-clicks, as a user does, at the centre of the tree row of `file`.
async function doubleClickRow(program, windowId, file) {
  const box = await program.eval(`const row = [...document.querySelectorAll('#sb-body .tree-row')]
      .find((r) => r.dataset.path === ${JSON.stringify(file)});
    row.scrollIntoView({ block: 'nearest' });
    const r = row.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  xdotool('mousemove', '--window', windowId, box.x, box.y, 'click', '--repeat', 2, '--delay', 60, 1);
}

test('the tree shows the launch file\'s folder, opens and expands by double click, and comes back after a restart', async (t) => {
  const home = makeHome();
  const notes = path.join(home, 'notes');
  fs.mkdirSync(path.join(notes, 'sub'), { recursive: true });
  fs.mkdirSync(path.join(notes, '.git'));
  fs.writeFileSync(path.join(notes, 'a.md'), '# A\n');
  fs.writeFileSync(path.join(notes, 'B.txt'), 'bravo\n');
  fs.writeFileSync(path.join(notes, 'photo.png'), 'not text');
  fs.writeFileSync(path.join(notes, 'README'), 'no extension');
  fs.writeFileSync(path.join(notes, '.hidden.md'), 'hidden');
  fs.writeFileSync(path.join(notes, 'sub', 'c.md'), 'charlie\n');
  const a = path.join(notes, 'a.md');

  let program = await Program.start({ home, args: [a] });
  t.after(() => program.stop());
  const [id] = await until('the window titled with the file', () => windowsTitled(TITLE('a.md')).length === 1 && windowsTitled(TITLE('a.md')));
  await until('the tree of the file\'s folder', async () => (await visibleRows(program)).length === 3);
  assert.deepEqual(await program.eval("return [state.dir, document.getElementById('sb-title').textContent, document.getElementById('sidebar').hidden]"),
    [notes, 'notes', false]);
  assert.deepEqual(await visibleRows(program), [[0, 'sub', false], [0, 'a.md', true], [0, 'B.txt', false]]);

  xdotool('windowraise', id); // other programs' windows may overlap it: there is no window manager
  xdotool('windowfocus', '--sync', id);
  await doubleClickRow(program, id, path.join(notes, 'sub'));
  await until('the sub-folder to expand', async () => (await visibleRows(program)).length === 4);
  assert.deepEqual(await visibleRows(program), [[0, 'sub', false], [1, 'c.md', false], [0, 'a.md', true], [0, 'B.txt', false]]);

  await doubleClickRow(program, id, path.join(notes, 'B.txt'));
  await until('the title of the opened file', () => windowsTitled(TITLE('B.txt')).length === 1);
  assert.deepEqual(await program.eval('return [state.path, editorEl.value]'), [path.join(notes, 'B.txt'), 'bravo\n']);
  assert.deepEqual((await visibleRows(program)).map((r) => r[2]), [false, false, false, true]);

  // Local storage needs a moment to land before the program ends.
  await program.stop(500);
  program = await Program.start({ home });
  await until('the remembered tree', async () => (await visibleRows(program)).length === 3);
  assert.deepEqual(await program.eval("return [state.dir, document.getElementById('sidebar').hidden]"), [notes, false]);
  assert.deepEqual(await visibleRows(program), [[0, 'sub', false], [0, 'a.md', false], [0, 'B.txt', false]]);
});
