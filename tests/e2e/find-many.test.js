// The find bar on a long document with very many occurrences in the real engine: the count at
// once, marks in view in both panes, Shift+Enter round to the last occurrence, and in the end
// every occurrence marked.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { until, sleep, startEditing } = require('./program');

const PARAGRAPH = 'the quick brown fox jumps over the lazy dog\n\n';
const N = 8400;

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

const panes = (program) => program.eval(`
  const inView = (el, box) => {
    const r = el.getBoundingClientRect();
    const v = box.getBoundingClientRect();
    return r.bottom > v.top && r.top < v.bottom;
  };
  const layer = document.getElementById('editor-hl');
  const layerMarks = [...layer.querySelectorAll('mark')];
  const previewMarks = [...document.querySelectorAll('#preview mark.find-hit')];
  return {
    count: document.getElementById('find-count').textContent,
    layerInView: layerMarks.filter((m) => inView(m, layer)).length,
    previewInView: previewMarks.filter((m) => inView(m, previewScrollBox())).length,
    layer: layerMarks.length,
    preview: previewMarks.length,
    active: [document.querySelectorAll('#editor-hl mark.find-hit-active').length,
      previewMarks.indexOf(document.querySelector('#preview mark.find-hit-active'))],
  };`);

test('find on very many occurrences: the count at once, marks in view, Shift+Enter to the last, then every mark', async (t) => {
  const { program } = await startEditing(t, 'many.md', PARAGRAPH.repeat(N / 2));
  await program.eval("setMode('split'); return true");
  xdotool('key', 'ctrl+f');
  await sleep(150);
  xdotool('type', '--delay', 30, 'the');
  await until('the first occurrence chosen', async () => (await panes(program)).count === `1 / ${N}`, 10000);
  let seen = await panes(program);
  assert.ok(seen.layerInView > 10 && seen.previewInView > 10, JSON.stringify(seen));

  xdotool('key', 'shift+Return');
  await until('the last occurrence chosen', async () => (await panes(program)).count === `${N} / ${N}`, 10000);
  await sleep(300);
  seen = await panes(program);
  assert.ok(seen.layerInView > 10 && seen.previewInView > 10, JSON.stringify(seen));

  await until('every occurrence marked', async () => {
    seen = await panes(program);
    return seen.layer === N && seen.preview === N;
  }, 20000);
  assert.deepEqual(seen.active, [1, N - 1]);
  assert.equal(await program.eval("return [document.getElementById('editor').selectionStart, findUi.previewHits.length]")
    .then(JSON.stringify), JSON.stringify([N / 2 * PARAGRAPH.length - PARAGRAPH.length + 31, N]));
});
