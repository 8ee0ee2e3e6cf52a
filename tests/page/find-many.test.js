// The find bar on a long document with very many occurrences: the count and Enter are exact at
// once, the marks near the view come at once, the rest as the panes scroll or a little later.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames } = require('./panes-fixture');

const session = useBrowser();

const PARAGRAPH = 'the quick brown fox jumps over the lazy dog\n\n';
const DOC = PARAGRAPH.repeat(4200); // 189,000 characters, 8,400 occurrences of "the"
const N = 8400;

// Marks of a pane whose box meets the pane's view, and whether each lies exactly under its
// occurrence (the editor's own caret positions at the mark's ends).
const marksInView = (page) => page.evaluate(() => {
  const inView = (el, box) => {
    const r = el.getBoundingClientRect();
    const v = box.getBoundingClientRect();
    return r.bottom > v.top && r.top < v.bottom;
  };
  const layer = document.getElementById('editor-hl');
  const layerMarks = [...layer.querySelectorAll('mark')].filter((m) => inView(m, layer));
  const query = document.getElementById('find-input').value.toLowerCase();
  const view = layer.getBoundingClientRect();
  const aligned = layerMarks.every((m) => {
    const r = m.getClientRects()[0];
    if (r.top < view.top || r.bottom > view.bottom) return true;
    const at = document.caretPositionFromPoint(r.left + 1, r.top + r.height / 2);
    return at && at.offsetNode.id === 'editor' && findUi.matches.includes(at.offset) &&
      document.getElementById('editor').value.slice(at.offset, at.offset + query.length).toLowerCase() === query;
  });
  const box = previewScrollBox();
  return {
    layer: layerMarks.length,
    aligned,
    preview: [...document.querySelectorAll('#preview mark.find-hit')].filter((m) => inView(m, box)).length,
    all: [document.querySelectorAll('#editor-hl mark').length, document.querySelectorAll('#preview mark.find-hit').length],
  };
});

test('with very many occurrences the count and the marks in view come at once, the rest by scrolling or later', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    await page.evaluate(() => openFind());
    // The later marking held back, so that what is marked comes from the query and the scrolling alone.
    const first = await page.evaluate((n) => {
      window.heldIdle = scheduleFindIdle;
      scheduleFindIdle = () => {};
      const input = document.getElementById('find-input');
      input.value = 'THE';
      input.dispatchEvent(new Event('input'));
      const editor = document.getElementById('editor');
      return [document.getElementById('find-count').textContent, findUi.matches.length, findUi.matches[n - 1],
        editor.selectionStart, editor.selectionEnd];
    }, N);
    assert.deepEqual(first, ['1 / ' + N, N, DOC.length - PARAGRAPH.length + 31, 0, 3]);
    await nextFrames(page);
    let seen = await marksInView(page);
    assert.ok(seen.layer > 10 && seen.aligned && seen.preview > 10, JSON.stringify(seen));
    assert.ok(seen.all[0] < N / 2 && seen.all[1] < N / 2, `only what is near the view: ${seen.all}`);
    assert.equal(await page.locator('#editor-hl mark.find-hit-active').textContent(), 'the');

    // Both panes scrolled to the middle: the marks come with the next frames.
    await page.evaluate(() => {
      const editor = document.getElementById('editor');
      editor.scrollTop = editor.scrollHeight / 2;
      const box = previewScrollBox();
      box.scrollTop = box.scrollHeight / 2;
    });
    await nextFrames(page, 3);
    seen = await marksInView(page);
    // (Alignment is checked near the top only: far down, headless Chromium's text field snaps
    // each line's height to its layout unit while a block of text does not, so any layer drifts.)
    assert.ok(seen.layer > 10 && seen.preview > 10, JSON.stringify(seen));

    // Shift+Enter goes round to the last occurrence: selected, marked active and shown in both panes.
    await page.locator('#find-input').press('Shift+Enter');
    await nextFrames(page, 3);
    const last = await page.evaluate(() => {
      const editor = document.getElementById('editor');
      const shown = (el, box) => {
        const r = el.getBoundingClientRect();
        const v = box.getBoundingClientRect();
        return r.top >= v.top && r.bottom <= v.bottom;
      };
      const layerActive = document.querySelector('#editor-hl mark.find-hit-active');
      const previewActive = document.querySelector('#preview mark.find-hit-active');
      return [document.getElementById('find-count').textContent, editor.selectionStart,
        // The last occurrence lies on the last lines, so the editor shows it scrolled to its end.
        layerActive === [...document.querySelectorAll('#editor-hl mark')].pop() &&
          editor.scrollTop + editor.clientHeight >= editor.scrollHeight - 1,
        previewActive && previewActive === findUi.preview.querySelectorAll('#preview mark.find-hit')[document.querySelectorAll('#preview mark.find-hit').length - 1],
        previewActive && shown(previewActive, previewScrollBox())];
    });
    assert.deepEqual(last, [`${N} / ${N}`, first[2], true, true, true]);
    seen = await marksInView(page);
    assert.ok(seen.layer > 10, JSON.stringify(seen));

    // Left to itself, the page marks every occurrence in both panes.
    await page.evaluate(() => {
      scheduleFindIdle = window.heldIdle;
      scheduleFindIdle();
    });
    await page.waitForFunction((n) => document.querySelectorAll('#editor-hl mark').length === n &&
      document.querySelectorAll('#preview mark.find-hit').length === n && findUi.previewHits.length === n, N);
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#editor-hl mark.find-hit-active').length,
      findUi.previewHits.indexOf(document.querySelector('#preview mark.find-hit-active'))]), [1, N - 1]);
  });
});
