// A very long preview in the real engine keeps only the blocks near the view: scrolled far with
// the wheel, every block in view is in; find's Shift+Enter reaches an occurrence whose block was
// not in the DOM and centres it; a heading far away comes to the top of the view; Ctrl+C on a
// selection over blocks gone from the DOM copies their text too. A very long code block goes in
// parts laid out only near the view, as tall as the whole block.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { until, sleep, startEditing } = require('./program');
const { longDocument } = require('../long-markdown');

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

// The blocks that meet the preview's view: whether all are in, and how many blocks are in at all.
const previewView = (program) => program.eval(`
  const box = previewScrollBox();
  const v = box.getBoundingClientRect();
  const kids = [...previewEl.children];
  const shown = kids.filter((el) => { const r = el.getBoundingClientRect(); return r.bottom > v.top && r.top < v.bottom; });
  return { allIn: shown.length > 0 && shown.every((el) => !el.classList.contains('preview-stub')),
    inDom: kids.filter((el) => !el.classList.contains('preview-stub')).length, blocks: kids.length, top: box.scrollTop };`);

test('a long preview scrolled far by the wheel shows its blocks; find and the outline reach blocks not in the DOM', async (t) => {
  const { program, id } = await startEditing(t, 'long.md', longDocument(2500));
  await program.eval("setMode('split'); await previewSettled(); return true");
  // The editor went to its end (ctrl+End), and the preview with it, also when the key came before
  // the rest of the launch file's preview.
  const atEnd = (box) => `(${box}).scrollTop + (${box}).clientHeight >= (${box}).scrollHeight - 2`;
  await until('both panes at their ends', () => program.eval(`return ${atEnd('editorView')} && ${atEnd('previewScrollBox()')}`), 5000);
  await until('the blocks at the end in', async () => (await previewView(program)).allIn, 5000);
  let seen = await previewView(program);
  assert.ok(seen.blocks === 15000 && seen.inDom < 300 && seen.allIn, JSON.stringify(seen));

  // Far down, then a few turns of the wheel over the preview.
  await program.eval('const box = previewScrollBox(); box.scrollTop = 0.6 * box.scrollHeight; return true');
  await sleep(200);
  const spot = await program.eval(`const r = previewScrollBox().getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  const before = (await previewView(program)).top;
  for (let i = 0; i < 8; i++) xdotool('mousemove', '--window', id, spot.x, spot.y, 'click', 5);
  await until('the wheel scrolled the preview', async () => (await previewView(program)).top > before + 100, 5000);
  await sleep(300);
  seen = await previewView(program);
  assert.ok(seen.allIn && seen.inDom < 300, JSON.stringify(seen));

  // Up by less than a screen, then by more: blocks come in and go out above the view, and the
  // blocks on screen stay where they were.
  for (const screens of [0.7, 1.5]) {
    const moved = await program.eval(`const box = previewScrollBox();
      const kids = previewEl.children;
      box.scrollTop -= ${screens} * box.clientHeight;
      const v = box.getBoundingClientRect();
      const shown = [];
      for (let k = previewWindow.realLo; k < previewWindow.realHi; k++) {
        const r = kids[k].getBoundingClientRect();
        if (previewWindow.real[k] && r.bottom > v.top && r.top < v.bottom) shown.push([k, r.top]);
      }
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      // (Within a pixel: the view scrolls by whole pixels.)
      return { shown: shown.length, moved: shown.filter(([k, top]) => Math.abs(kids[k].getBoundingClientRect().top - top) > 1) };`);
    assert.ok(moved.shown > 0 && moved.moved.length === 0, `${screens} screens up: ${JSON.stringify(moved)}`);
  }

  // The last of 111 occurrences lies in a block that is not in.
  xdotool('key', '--window', id, 'ctrl+f');
  await sleep(150);
  xdotool('type', '--delay', 30, 'needle 19');
  await until('the occurrences counted', async () => /111/.test(await program.eval("return document.getElementById('find-count').textContent")), 10000);
  assert.equal(await program.eval(`const last = [...previewEl.children].filter((el) => el.textContent === 'quoted needle 1999');
    return last.length === 0`), true);
  xdotool('key', '--window', id, 'Return');
  xdotool('key', '--window', id, 'shift+Return');
  xdotool('key', '--window', id, 'shift+Return');
  await until('the last occurrence chosen', async () => (await program.eval("return document.getElementById('find-count').textContent")) === '111 / 111', 10000);
  await sleep(300);
  const hit = await program.eval(`const box = previewScrollBox();
    const mark = document.querySelector('#preview mark.find-hit-active');
    const r = mark.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    return { text: mark.parentNode.textContent, centre: Math.round(r.top + r.height / 2 - (b.top + box.clientHeight / 2)) };`);
  assert.equal(hit.text, 'quoted needle 1999');
  assert.ok(Math.abs(hit.centre) <= 3, `mark ${hit.centre} px from the centre`);
  assert.ok((await previewView(program)).allIn);
  xdotool('key', '--window', id, 'Escape');

  // A heading far up, not in the DOM, comes to the top of the view.
  const heading = await program.eval(`jumpToHeading(300);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const box = previewScrollBox();
    const h = [...previewEl.querySelectorAll('h2')].find((el) => el.textContent === 'Section 300');
    return h && Math.round(h.getBoundingClientRect().top - box.getBoundingClientRect().top);`);
  assert.ok(heading !== null && Math.abs(heading - 10) <= 2, `heading at ${heading} px`);
  assert.ok((await previewView(program)).allIn);

  // A selection from the quote of section 300 to that of section 340, then the view far away: the
  // blocks between have gone out; the engine's own copy (Ctrl+C) still holds all of them. (In
  // the preview alone, where a jump leaves the keys where they are.)
  await program.eval(`setMode('read');
    document.activeElement.blur();
    const quote = (n) => [...previewEl.querySelectorAll('blockquote p')].find((p) => p.textContent === 'quoted needle ' + n);
    const start = quote(300).firstChild;
    window.getSelection().setBaseAndExtent(start, 0, start, 0);
    jumpToHeading(340);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    window.getSelection().extend(quote(340).firstChild, 6);
    jumpToHeading(1500);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return true`);
  assert.equal(await program.eval("return previewWindow.real.slice(1850, 2000).includes(false)"), true);
  xdotool('key', '--window', id, 'ctrl+c');
  await sleep(300);
  const copied = await program.eval('return api.readClipboard()');
  const sections = copied.match(/Section \d+/g) || [];
  assert.deepEqual([copied.slice(0, 17), copied.slice(-6), sections.length, sections[0], sections[39]],
    ['quoted needle 300', 'quoted', 40, 'Section 301', 'Section 340']);

  // A long outline keeps only its rows near the view, each at its index's place (every row is one
  // height in this engine too); scrolled to its end and back to its middle, a real click on a row
  // there jumps to it.
  const outline = await program.eval(`outlineUi.windowFrom = 1000;
    setOutlineVisible(true, false);
    renderNow();
    const body = outlineUi.body;
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    body.scrollTop = body.scrollHeight;
    await frames();
    const last = [...body.querySelectorAll('.ol-item')].pop().textContent;
    body.scrollTop = body.scrollHeight / 2;
    await frames();
    const rows = [...body.querySelectorAll('.ol-item')];
    const h = rows[0].getBoundingClientRect().height;
    const origin = body.firstElementChild.getBoundingClientRect().top;
    const v = body.getBoundingClientRect();
    const row = rows.filter((r) => r.getBoundingClientRect().bottom <= v.bottom).pop();
    const box = row.getBoundingClientRect();
    return { count: rows.length, last, index: Number(row.dataset.index),
      misplaced: rows.filter((r) => Math.abs(r.getBoundingClientRect().top - origin - r.dataset.index * h) > 0.5).length,
      x: Math.round(box.left + 20), y: Math.round(box.top + box.height / 2) };`);
  assert.ok(outline.count < 200 && outline.misplaced === 0 && outline.last === 'Section 2499' && outline.index > 1200,
    JSON.stringify(outline));
  xdotool('mousemove', '--window', id, outline.x, outline.y, 'click', '1');
  await until('the heading jumped to', async () => program.eval(`const h = [...previewEl.querySelectorAll('h2')]
    .find((el) => el.textContent === 'Section ${outline.index}');
    return activeHeading === ${outline.index} && Boolean(h) &&
      Math.abs(h.getBoundingClientRect().top - previewScrollBox().getBoundingClientRect().top - 10) <= 2;`), 5000);
});

test('a very long code block in this engine: its parts are as tall as the whole block laid out, and a copy over two parts is its text', async (t) => {
  // A fence left open after the first paragraph: 24,000 short lines, CJK among them, to the end.
  const code = Array.from({ length: 24000 }, (_, i) => (i % 3 ? `let v${i} = ${i};` : `// 第 ${i} 行 文档`)).join('\n');
  const { program, id } = await startEditing(t, 'code.md', `# Top\n\nintro\n\n~~~~\n${code}`);
  const heights = `const block = previewEl.querySelector('.code-wrap');
    const whole = document.createElement('div');
    whole.className = 'markdown-body';
    whole.style.cssText = 'position: absolute; left: -100000px; top: 0; width: ' + previewEl.clientWidth + 'px';
    whole.innerHTML = MD.render(editorView.value);
    previewEl.parentNode.appendChild(whole);
    const reference = whole.querySelector('.code-wrap');
    const seen = { parts: block.querySelectorAll('.code-part').length, text: block.textContent === reference.textContent,
      height: Math.round(block.getBoundingClientRect().height - reference.getBoundingClientRect().height) };
    whole.remove();
    return seen;`;
  await until('the code block in the preview', () => program.eval("return Boolean(previewEl.querySelector('.code-part'))"), 10000);
  assert.deepEqual(await program.eval(heights), { parts: 60, text: true, height: 0 });
  // Scrolled through the middle, the parts seen are laid out: the block keeps its height.
  await program.eval(`const box = previewScrollBox();
    for (const f of [0.3, 0.5, 0.7]) {
      box.scrollTop = f * box.scrollHeight;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }
    return true`);
  assert.deepEqual(await program.eval(heights), { parts: 60, text: true, height: 0 });

  // A selection made where it was in view, from the third part to the thirty-first, then the view
  // back at the top: the parts between and at both ends skip their layout, and the engine's own
  // copy (Ctrl+C) still holds all of their text.
  await program.eval(`setMode('read');
    document.activeElement.blur();
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await frames();
    const parts = previewEl.querySelectorAll('.code-part');
    parts[2].scrollIntoView();
    await frames();
    window.getSelection().setBaseAndExtent(parts[2].firstChild, 0, parts[2].firstChild, 0);
    parts[30].scrollIntoView();
    await frames();
    window.getSelection().extend(parts[30].firstChild, 10);
    parts[0].scrollIntoView();
    await frames();
    return true`);
  xdotool('key', '--window', id, 'ctrl+c');
  await sleep(300);
  const lines = code.split('\n');
  assert.equal(await program.eval('return api.readClipboard()'), `${lines.slice(800, 12000).join("\n")}\n${lines[12000].slice(0, 10)}`);
});
