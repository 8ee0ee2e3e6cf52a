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
    // They come within a few frames; a loaded machine may take more, so wait up to two seconds.
    for (let i = 0; i < 60; i++) {
      await nextFrames(page);
      seen = await marksInView(page);
      if (seen.layer > 10 && seen.preview > 10) break;
    }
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

// The layer read back: its blocks' text joined by the line breaks between them, and the start
// of each mark in that text.
const layerReadBack = (page) => page.evaluate(() => {
  let text = '';
  const marks = [];
  [...document.getElementById('editor-hl').children].forEach((block, k) => {
    if (k) text += '\n';
    for (const node of block.childNodes) {
      if (node.nodeType === Node.ELEMENT_NODE) marks.push(text.length);
      text += node.textContent;
    }
  });
  const editor = document.getElementById('editor').value;
  return { textSame: text === `${editor}\n `, marksSame: JSON.stringify(marks) === JSON.stringify(Array.from(findUi.matches)) };
});

// The preview with its marks taken out and the text pieces joined, as the renderer made it.
const previewUnmarked = (page) => page.evaluate(() => {
  const copy = document.getElementById('preview').cloneNode(true);
  for (const mark of copy.querySelectorAll('mark')) mark.replaceWith(mark.textContent);
  copy.normalize();
  return copy.innerHTML;
});

const markTexts = (page, selector) => page.evaluate((s) => {
  const texts = {};
  for (const m of document.querySelectorAll(s)) texts[m.textContent.toLowerCase()] = (texts[m.textContent.toLowerCase()] || 0) + 1;
  return texts;
}, selector);

test('a new query or Escape takes the old marks out near the view at once and everywhere later', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    const rendered = await page.evaluate(() => previewSettled().then(() => document.getElementById('preview').innerHTML));
    await page.evaluate(() => {
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'the';
      input.dispatchEvent(new Event('input'));
    });
    await page.waitForFunction((n) => document.querySelectorAll('#editor-hl mark').length === n &&
      findUi.previewHits.length === n, N);
    // The view in the middle of both panes, so that old marks lie above it and below it.
    await page.evaluate(() => {
      const editor = document.getElementById('editor');
      editor.scrollTop = editor.scrollHeight / 2;
      previewScrollBox().scrollTop = previewScrollBox().scrollHeight / 2;
    });
    await nextFrames(page, 3);

    // "o" occurs four times in each paragraph: 16,800 occurrences.
    const changed = await page.evaluate(() => {
      window.heldIdle = scheduleFindIdle;
      scheduleFindIdle = () => {};
      const input = document.getElementById('find-input');
      input.value = 'O';
      input.dispatchEvent(new Event('input'));
      return document.getElementById('find-count').textContent;
    });
    assert.equal(changed, '1 / 16800');
    await nextFrames(page);
    const seen = await marksInView(page);
    assert.ok(seen.layer > 10 && seen.preview > 10, JSON.stringify(seen));
    const inView = await page.evaluate(() => {
      const texts = (selector, box) => [...document.querySelectorAll(selector)].filter((m) => {
        const r = m.getBoundingClientRect();
        const v = box.getBoundingClientRect();
        return r.bottom > v.top && r.top < v.bottom;
      }).map((m) => m.textContent.toLowerCase());
      return [...new Set([...texts('#editor-hl mark', document.getElementById('editor-hl')), ...texts('#preview mark', previewScrollBox())])];
    });
    assert.deepEqual(inView, ['o'], 'only the new query is marked in view');
    assert.ok((await markTexts(page, '#preview mark')).the > 0, 'the old marks out of view are left for later');

    await page.evaluate(() => {
      scheduleFindIdle = window.heldIdle;
      scheduleFindIdle();
    });
    await page.waitForFunction(() => findUi.previewHits.length === 16800 && !findManyUi.timer);
    assert.deepEqual(await markTexts(page, '#preview mark'), { o: 16800 });
    assert.deepEqual(await markTexts(page, '#editor-hl mark'), { o: 16800 });
    assert.deepEqual(await layerReadBack(page), { textSame: true, marksSame: true });
    assert.equal(await previewUnmarked(page), rendered);
    assert.equal(await page.evaluate(() => findUi.previewHits.indexOf(document.querySelector('#preview mark.find-hit-active'))), 0);

    // Escape: the marks in view go at once, the rest later, and the preview is as rendered.
    const closed = await page.evaluate(() => {
      scheduleFindIdle = () => {};
      closeFind();
      return [getComputedStyle(document.getElementById('editor-hl')).opacity, marksInViewCount()];
      function marksInViewCount() {
        const v = previewScrollBox().getBoundingClientRect();
        return [...document.querySelectorAll('#preview mark')].filter((m) => {
          const r = m.getBoundingClientRect();
          return r.bottom > v.top - v.height && r.top < v.bottom + v.height;
        }).length;
      }
    });
    assert.deepEqual(closed, ['0', 0], 'the layer out of sight, no mark near the preview\'s view');

    // A search again before the old marks are gone: in sight and exact once the page is done.
    await page.evaluate(() => {
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'the';
      input.dispatchEvent(new Event('input'));
      scheduleFindIdle = window.heldIdle;
      scheduleFindIdle();
    });
    await page.waitForFunction((n) => findUi.previewHits.length === n && !findManyUi.timer, N);
    assert.deepEqual([await markTexts(page, '#preview mark'), await markTexts(page, '#editor-hl mark')], [{ the: N }, { the: N }]);
    assert.deepEqual(await layerReadBack(page), { textSame: true, marksSame: true });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('editor-hl')).opacity), '1');

    await page.evaluate(() => closeFind());
    await page.waitForFunction(() => !document.querySelector('#preview mark') && !findManyUi.timer &&
      !document.getElementById('editor-hl').firstChild);
    assert.equal(await page.evaluate(() => document.getElementById('preview').innerHTML), rendered);
  });
});

test('an edit changes only the layer blocks around it; text, marks and the preview\'s count stay exact', async () => {
  // [from, to, inserted text]: at the start, inside a block, across block boundaries, a blank
  // line at a boundary, a deletion of many blocks, at the end, all of it.
  const EDITS = [
    [0, 0, 'the '],
    [20000, 20000, 'x'],
    [6000, 9000, ''],
    [8000, 8000, '\n\n'],
    [30000, 120000, 'THE\n'],
    [null, null, 'the end\n'],
    [-1, null, ''],
    // Another text as a whole, as when the tab changes.
    [0, null, `# The other\n\n${PARAGRAPH.repeat(3000)}`],
  ];
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    // The layer of a new text takes in its first blocks at once and the others later: edits
    // before and beyond those it holds.
    const partly = await page.evaluate(() => {
      window.heldIdle = scheduleFindIdle;
      scheduleFindIdle = () => {};
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'the';
      input.dispatchEvent(new Event('input'));
      const held = [findManyUi.attached, findManyUi.blocks.length];
      const editor = document.getElementById('editor');
      for (const at of [100, editor.value.length - 100]) {
        editor.setRangeText('the ', at, at, 'end');
        editor.dispatchEvent(new Event('input', { bubbles: true }));
        renderNow();
      }
      scheduleFindIdle = window.heldIdle;
      scheduleFindIdle();
      return held;
    });
    assert.ok(partly[0] > 0 && partly[0] < partly[1] / 2, `blocks in the layer at first: ${partly}`);
    for (const [from, to, text] of EDITS) {
      await page.waitForFunction(() => !findManyUi.timer && !findUi.pendingMarks);
      const kept = await page.evaluate(([f, t, s]) => {
        const editor = document.getElementById('editor');
        const length = editor.value.length;
        const start = f === null ? length : f < 0 ? length + f : f;
        const first = findUi.layer.firstElementChild;
        const last = findUi.layer.lastElementChild;
        editor.setRangeText(s, start, t === null ? length : t, 'end');
        editor.dispatchEvent(new Event('input', { bubbles: true }));
        renderNow();
        return [findUi.layer.firstElementChild === first, findUi.layer.lastElementChild === last];
      }, [from, to, text]);
      if (from === 20000) assert.deepEqual(kept, [true, true], 'an edit inside a block keeps the first and the last');
      await page.waitForFunction(() => !findManyUi.timer && !findUi.pendingMarks &&
        document.querySelectorAll('#editor-hl mark').length === findUi.matches.length &&
        document.querySelectorAll('#preview mark.find-hit').length === previewHitCount());
      const label = JSON.stringify([from, to, text]);
      assert.deepEqual(await layerReadBack(page), { textSame: true, marksSame: true }, label);
      assert.deepEqual(await page.evaluate(() => [previewHitCount(), findUi.previewHits.length,
        [...document.querySelectorAll('#preview mark')].every((m) => m.textContent.toLowerCase() === 'the')]),
      [await page.evaluate(() => findUi.matches.length), await page.evaluate(() => findUi.matches.length), true], label);
    }
  });
});

test('going back to a query whose marks were left out of view shows one chosen occurrence', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    const setQuery = (q) => page.evaluate((text) => {
      const input = document.getElementById('find-input');
      input.value = text;
      input.dispatchEvent(new Event('input'));
    }, q);
    await page.evaluate(() => openFind());
    await setQuery('the');
    await page.waitForFunction((n) => document.querySelectorAll('#editor-hl mark').length === n && !findManyUi.timer, N);
    // The last occurrence chosen and the view back at the top; the query changes there and back.
    await page.evaluate(() => {
      findNext(true);
      document.getElementById('editor').scrollTop = 0;
      followEditorScroll();
      scheduleFindIdle = () => {};
    });
    await nextFrames(page);
    await setQuery('o');
    await setQuery('the');
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#editor-hl mark.find-hit-active').length,
      findUi.index, document.getElementById('find-count').textContent]), [1, 0, `1 / ${N}`]);
  });
});
