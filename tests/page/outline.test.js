// The outline panel: rows from the preview's headings, showing and hiding it, jumping to a
// heading, and the active row following the preview's scrolling.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames } = require('./panes-fixture');

const session = useBrowser();

const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#ol-body .ol-item')].map((r) => ({
  text: r.textContent, title: r.title, level: r.dataset.level, index: r.dataset.index,
  pad: getComputedStyle(r).paddingLeft, active: r.classList.contains('active'),
})));

const activeRow = (page) => page.evaluate(() => [activeHeading,
  [...document.querySelectorAll('#ol-body .ol-item')].findIndex((r) => r.classList.contains('active'))]);

test('every heading becomes a row with its level, also inside quotes and lists', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, [
      '# Top',
      '## Second *em*',
      '> ### Quoted',
      '- item',
      '',
      '  #### In a list',
      '##### Five',
      '###### Six',
      '# #',
      '# <img src=x onerror=alert(1)> & <b>bold</b>',
    ].join('\n'));
    const seen = await rows(page);
    assert.deepEqual(seen.map((r) => [r.text, r.level, r.index]), [
      ['Top', '1', '0'], ['Second em', '2', '1'], ['Quoted', '3', '2'], ['In a list', '4', '3'],
      ['Five', '5', '4'], ['Six', '6', '5'], ['（无标题）', '1', '6'],
      ['<img src=x onerror=alert(1)> & <b>bold</b>', '1', '7'],
    ]);
    assert.deepEqual(seen.map((r) => r.pad), ['10px', '23px', '36px', '49px', '62px', '75px', '10px', '10px']);
    // Heading text is shown as text: the row holds no element and its tooltip is the same text.
    assert.equal(seen[7].title, seen[7].text);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#ol-body img, #ol-body b').length), 0);
    assert.equal(await page.textContent('#ol-count'), '8');
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#outline .panel-title').textContent,
      document.getElementById('ol-close').title]), ['章节大纲', '隐藏章节大纲 (Ctrl+Shift+T)']);
    assert.deepEqual(await page.evaluate(() => outlineItems.map((i) => i.line)), [0, 1, 2, 5, 6, 7, 8, 9]);
  });
});

test('a document without headings shows the count 0 and the note', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, '# One');
    await loadDoc(page, 'just text');
    assert.equal(await page.textContent('#ol-count'), '0');
    assert.equal(await page.textContent('#ol-body'), '本文还没有标题，用 # 号写下小标题就会出现在这里');
    assert.equal(await page.evaluate(() => document.querySelector('#ol-body .ol-empty') !== null), true);
    assert.equal(await page.evaluate(() => activeHeading), -1);
  });
});

test('the outline shows and hides with its splitter, the toolbar toggle and the stored setting', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const look = () => page.evaluate(() => [document.getElementById('outline').hidden,
      document.getElementById('ol-splitter').hidden, document.getElementById('btn-outline').classList.contains('on'),
      localStorage.getItem('md-editor-outline')]);
    await page.evaluate(() => localStorage.removeItem('md-editor-outline'));
    await page.evaluate(() => setOutlineVisible(false, false));
    assert.deepEqual(await look(), [true, true, false, null], 'without storing');
    await page.evaluate(() => toggleOutline());
    assert.deepEqual(await look(), [false, false, true, '1']);
    await page.click('#ol-close');
    assert.deepEqual(await look(), [true, true, false, '0']);
  });
});

const LONG_DOC = Array.from({ length: 8 }, (_, i) =>
  `## Heading ${i}\n\n${Array.from({ length: 30 }, (_, j) => `Line ${j} of section ${i}.`).join('\n\n')}\n`).join('\n');

const panes = (page) => page.evaluate(() => {
  const editor = document.getElementById('editor');
  const preview = document.getElementById('preview');
  return { editorTop: editor.scrollTop, previewTop: preview.scrollTop, caret: editor.selectionStart,
    focus: document.activeElement.id, lh: parseFloat(getComputedStyle(editor).lineHeight),
    editorHeight: editor.clientHeight,
    headingTops: [...preview.querySelectorAll('h2')].map((h) => h.getBoundingClientRect().top - preview.getBoundingClientRect().top) };
});

// Until both panes have stopped moving (smooth scrolls of long distances take over a second)
// and the pause of scroll sync is over.
async function settle(page) {
  const at = () => page.evaluate(() => [document.getElementById('editor').scrollTop,
    document.getElementById('preview').scrollTop, Date.now() > scrollSyncUi.suppressUntil].join());
  let before = await at();
  for (let i = 0; i < 40; i++) {
    await page.waitForTimeout(250);
    const now = await at();
    if (now === before && now.endsWith('true')) return;
    before = now;
  }
}

test('clicking a row in split mode scrolls both panes to the heading and neither pulls the other', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, LONG_DOC);
    const line = await page.evaluate(() => outlineItems[5].line);
    await page.click('#ol-body .ol-item[data-index="5"]');
    await settle(page);
    const p = await panes(page);
    assert.ok(Math.abs(p.headingTops[5] - 10) <= 1, `preview heading at ${p.headingTops[5]}`);
    assert.equal(p.editorTop, Math.round(Math.max(0, line * p.lh - 0.3 * p.editorHeight)));
    assert.equal(p.caret, await page.evaluate((l) => lineToOffset(l), line));
    assert.equal(p.focus, 'editor');
    assert.deepEqual(await activeRow(page), [5, 5]);
  });
});

test('in read mode a jump moves only the preview; in edit mode only the editor and its caret', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, LONG_DOC);
    await page.evaluate(() => { setMode('read'); document.getElementById('editor').setSelectionRange(3, 3); });
    await page.evaluate(() => jumpToHeading(4));
    await settle(page);
    let p = await panes(page);
    assert.ok(Math.abs(p.headingTops[4] - 10) <= 1);
    assert.deepEqual([p.editorTop, p.caret], [0, 3]);

    await page.evaluate(() => { setMode('edit'); document.getElementById('preview').scrollTop = 0; });
    await page.evaluate(() => jumpToHeading(6));
    await settle(page);
    p = await panes(page);
    assert.equal(p.previewTop, 0);
    assert.ok(p.editorTop > 0);
    assert.equal(p.caret, await page.evaluate(() => lineToOffset(outlineItems[6].line)));
  });
});

test('a jump lands on the heading in the editor even below long wrapped paragraphs', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const paragraph = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit. '.repeat(30);
    await loadDoc(page, Array.from({ length: 10 }, (_, i) => `## Part ${i}\n\n${paragraph}\n`).join('\n'));
    await page.evaluate(() => setMode('edit'));
    await page.evaluate(() => jumpToHeading(8));
    await settle(page);
    // The caret sits at the heading's start; its line is shown near the top third of the editor.
    const seen = await page.evaluate(() => {
      const editor = document.getElementById('editor');
      const probe = document.createElement('div');
      probe.className = 'editor-hl';
      fitLayerToEditor(probe);
      probe.textContent = editor.value.slice(0, editor.selectionStart);
      const marker = probe.appendChild(document.createElement('span'));
      marker.textContent = 'x';
      editor.parentNode.appendChild(probe);
      const y = marker.offsetTop - editor.scrollTop;
      probe.remove();
      return { y, height: editor.clientHeight };
    });
    assert.ok(seen.y > 0 && seen.y < seen.height / 2, `heading drawn at ${seen.y} of ${seen.height}`);
  });
});

test('lineToOffset counts whole lines and stops at the end of the text', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'ab\n\ncd\nef');
    assert.deepEqual(await page.evaluate(() => [0, 1, 2, 3, 4, 99].map((l) => lineToOffset(l))), [0, 3, 4, 7, 9, 9]);
  });
});

test('the active row follows the preview\'s scrolling', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, `Intro text above every heading.\n\n${LONG_DOC}`);
    for (const top of [500, 0]) {
      await page.evaluate((t) => { document.getElementById('preview').scrollTop = t; }, top);
      await nextFrames(page);
    }
    assert.deepEqual(await activeRow(page), [0, 0], 'at the very top the first heading is active');
    for (const k of [3, 6, 1]) {
      await page.evaluate((i) => {
        const preview = document.getElementById('preview');
        const h = preview.querySelectorAll('h2')[i];
        // The heading's top 20 px below the pane's top edge, above the 30 px reference line.
        preview.scrollTop += h.getBoundingClientRect().top - document.getElementById('preview-pane').getBoundingClientRect().top - 20;
      }, k);
      await nextFrames(page);
      assert.deepEqual(await activeRow(page), [k, k]);
    }
    // A render keeps the active row while it still exists, and drops it when it does not.
    await loadDoc(page, LONG_DOC);
    assert.deepEqual(await activeRow(page), [1, 1]);
    // (At the top, so that the shorter document raises no scroll of the preview.)
    await page.evaluate(() => { document.getElementById('preview').scrollTop = 0; });
    await nextFrames(page);
    await page.evaluate(() => markActiveHeading(7, false));
    await loadDoc(page, '## Only one');
    assert.deepEqual(await activeRow(page), [-1, -1]);
    // In edit mode the preview is hidden and the active row stays as it was.
    await loadDoc(page, LONG_DOC);
    await page.evaluate(() => { setMode('edit'); markActiveHeading(2, false); syncOutlineActive(); });
    assert.deepEqual(await activeRow(page), [2, 2]);
  });
});

test('a long outline keeps only the rows near its view, each at its place in the whole list', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const doc = Array.from({ length: 400 }, (_, i) => `${'#'.repeat(1 + (i % 3))} Heading ${i}\n\nText ${i}.\n`).join('\n');
    // The whole list first, to compare with.
    await page.evaluate(() => { outlineUi.windowFrom = Infinity; });
    await loadDoc(page, doc);
    const whole = await page.evaluate(() => ({ height: outlineUi.body.scrollHeight, rows: document.querySelectorAll('#ol-body .ol-item').length }));
    assert.equal(whole.rows, 400);
    await page.evaluate(() => { outlineUi.windowFrom = 100; });
    await loadDoc(page, doc);
    // Rows in the DOM: where the whole list has them (row k at k row heights below the first's
    // place), with their text and level, and the list as tall as the whole one.
    const look = () => page.evaluate(() => {
      const body = outlineUi.body;
      const origin = body.firstElementChild.getBoundingClientRect().top;
      const rows = [...body.querySelectorAll('.ol-item')];
      const h = rows[0].getBoundingClientRect().height;
      const view = body.getBoundingClientRect();
      return {
        height: body.scrollHeight, count: rows.length, first: Number(rows[0].dataset.index),
        misplaced: rows.filter((r) => Math.abs(r.getBoundingClientRect().top - origin - Number(r.dataset.index) * h) > 0.5).length,
        wrong: rows.filter((r) => r.textContent !== `Heading ${r.dataset.index}` || r.dataset.level !== String(1 + (r.dataset.index % 3))).length,
        // Every row whose place is in view is there.
        shown: rows.filter((r) => r.getBoundingClientRect().bottom > view.top && r.getBoundingClientRect().top < view.bottom)
          .map((r) => Number(r.dataset.index)),
        viewRows: Math.ceil(body.clientHeight / h),
        active: [activeHeading, ...rows.filter((r) => r.classList.contains('active')).map((r) => Number(r.dataset.index))],
      };
    });
    let seen = await look();
    assert.equal(seen.height, whole.height);
    assert.ok(seen.count < 200, `${seen.count} rows in the DOM`);
    assert.deepEqual([seen.first, seen.misplaced, seen.wrong], [0, 0, 0]);
    // Scrolled to the end and to the middle: the rows there come in.
    for (const at of ['end', 'middle']) {
      await page.evaluate((where) => {
        const body = outlineUi.body;
        body.scrollTop = where === 'end' ? body.scrollHeight : body.scrollHeight / 2;
      }, at);
      await nextFrames(page);
      seen = await look();
      assert.deepEqual([seen.height, seen.misplaced, seen.wrong], [whole.height, 0, 0], at);
      assert.ok(seen.shown.length >= seen.viewRows - 1, `${at}: rows in view ${seen.shown}`);
      if (at === 'end') assert.equal(seen.shown[seen.shown.length - 1], 399);
    }
    // Marking a row far away brings it into view; a click on it jumps to its heading.
    await page.evaluate(() => markActiveHeading(5, true));
    await nextFrames(page);
    seen = await look();
    assert.ok(seen.shown.includes(5), `rows in view ${seen.shown}`);
    assert.deepEqual(seen.active, [5, 5]);
    await page.evaluate(() => jumpToHeading(390));
    await settle(page);
    seen = await look();
    assert.ok(seen.shown.includes(390), `rows in view ${seen.shown}`);
    assert.deepEqual(seen.active, [390, 390]);
    await page.click('#ol-body .ol-item[data-index="385"]');
    await settle(page);
    assert.equal(await page.evaluate(() => activeHeading), 385);
    // Marking without scrolling leaves the view, and the row is marked when it comes in.
    await page.evaluate(() => markActiveHeading(100, false));
    seen = await look();
    assert.deepEqual(seen.active, [100]);
    await page.evaluate(() => { outlineUi.body.scrollTop = 95 * outlineUi.body.querySelector('.ol-item').getBoundingClientRect().height; });
    await nextFrames(page);
    assert.deepEqual((await look()).active, [100, 100]);
    // Hidden and shown again, the rows in view are there; a render keeps the outline's place.
    await page.evaluate(() => setOutlineVisible(false, false));
    await loadDoc(page, doc.replace('Text 3.', 'Text 3 changed.'));
    await page.evaluate(() => setOutlineVisible(true, false));
    await nextFrames(page);
    seen = await look();
    assert.deepEqual([seen.height, seen.misplaced, seen.wrong], [whole.height, 0, 0]);
    assert.ok(seen.shown.includes(100) && seen.shown.length >= seen.viewRows - 1, `rows in view ${seen.shown}`);
    // Below the threshold the outline is whole again.
    await loadDoc(page, '# One\n\n## Two');
    assert.deepEqual(await page.evaluate(() => [...outlineUi.body.children].map((r) => r.textContent)), ['One', 'Two']);
  });
});
