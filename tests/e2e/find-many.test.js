// The find bar on a long document with very many occurrences in the real engine: the count at
// once, marks in view in both panes, Shift+Enter round to the last occurrence, in the end
// every occurrence marked; another query and Escape leave none of the old marks behind.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { until, sleep, startEditing } = require('./program');

// 58,800 characters: long enough for the text area's highlight layer in blocks, short enough
// for the text area (longer documents go to the long-document editor, which marks what it draws).
const PARAGRAPH = 'the other ox\n\n';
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

test('find on very many occurrences: the count at once, marks in view, Shift+Enter to the last, every mark, no old mark after a new query or Escape', async (t) => {
  const { program } = await startEditing(t, 'many.md', PARAGRAPH.repeat(N / 2));
  await program.eval("setMode('split'); return true");
  const rendered = await program.eval('await previewSettled(); return document.getElementById(\'preview\').innerHTML');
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
    .then(JSON.stringify), JSON.stringify([N / 2 * PARAGRAPH.length - PARAGRAPH.length + PARAGRAPH.lastIndexOf('the'), N]));

  // Another query ("o": two in each paragraph): in the end only its marks, in both panes.
  xdotool('key', 'BackSpace', 'BackSpace', 'BackSpace');
  xdotool('type', 'o');
  const texts = `const texts = (s) => { const t = {}; for (const m of document.querySelectorAll(s)) t[m.textContent] = (t[m.textContent] || 0) + 1; return t; };
    return [texts('#editor-hl mark'), texts('#preview mark'), findManyUi.timer];`;
  await until('only the new query marked', async () => JSON.stringify(await program.eval(texts)) ===
    JSON.stringify([{ o: N }, { o: N }, 0]), 60000);

  // Escape: the layer leaves sight at once; in the end no mark is left and the preview is as rendered.
  xdotool('key', 'Escape');
  await until('the find cleared', async () => program.eval(`return document.getElementById('findbar').hidden &&
    getComputedStyle(document.getElementById('editor-hl')).opacity === '0'`), 5000);
  await until('every mark gone', async () => program.eval(`return !findManyUi.timer &&
    !document.querySelector('#preview mark, #editor-hl mark')`), 60000);
  assert.equal(await program.eval("return document.getElementById('preview').innerHTML"), rendered);
});
