// Scroll sync between the editor and the preview in split mode, with its lock, its pause and
// the moved pane's own scroll report never copied back.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames } = require('./panes-fixture');

const session = useBrowser();

// Far more editor than preview: blank lines take room only in the editor.
const DOC = `${Array.from({ length: 120 }, (_, i) => `Paragraph ${i} of the document.`).join('\n\n')}\n${'\n'.repeat(400)}`;

const positions = (page) => page.evaluate(() => {
  const e = document.getElementById('editor');
  const p = document.getElementById('preview');
  return { editor: e.scrollTop, preview: p.scrollTop,
    editorMax: e.scrollHeight - e.clientHeight, previewMax: p.scrollHeight - p.clientHeight };
});

async function scrollPane(page, id, top) {
  await page.evaluate(([el, t]) => { document.getElementById(el).scrollTop = t; }, [id, top]);
  await nextFrames(page, 3);
}

test('in split mode each pane copies its relative position to the other, ends included', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    await nextFrames(page, 3);
    let p = await positions(page);
    assert.ok(p.editorMax > 2 * p.previewMax && p.previewMax > 500, JSON.stringify(p));

    await scrollPane(page, 'editor', 1e6);
    p = await positions(page);
    assert.equal(p.preview, p.previewMax, 'the editor at its end puts the preview at its end');

    await scrollPane(page, 'editor', Math.round(p.editorMax / 4));
    p = await positions(page);
    assert.ok(Math.abs(p.preview - p.previewMax / 4) <= 1, JSON.stringify(p));

    await scrollPane(page, 'preview', Math.round(p.previewMax / 2));
    p = await positions(page);
    assert.ok(Math.abs(p.editor - (p.preview / p.previewMax) * p.editorMax) <= 1, JSON.stringify(p));
  });
});

test('the moved pane\'s own scroll report is not copied back to the pane the user scrolled', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    // Positions whose ratio the preview cannot repeat to the pixel: a copy back would move the
    // editor away from where it was put.
    for (const top of [1003, 2717, 4441, 5009]) {
      await scrollPane(page, 'editor', top);
      assert.equal((await positions(page)).editor, top);
    }
    // Many scroll steps in a row, as a wheel gives them, each frame.
    await page.mouse.move(200, 400);
    for (let i = 0; i < 15; i++) await page.mouse.wheel(0, 37);
    await nextFrames(page, 4);
    const p = await positions(page);
    assert.ok(Math.abs(p.preview - (p.editor / p.editorMax) * p.previewMax) <= 1, JSON.stringify(p));
  });
});

test('nothing is copied outside split mode, under the lock or during a pause', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, DOC);
    const cases = [
      ['edit mode', () => setMode('edit')],
      ['read mode', () => setMode('read')],
      ['the lock', () => { scrollSyncUi.lock = true; }],
      ['a pause', () => pauseScrollSync(5000)],
    ];
    for (const [label, setUp] of cases) {
      await page.evaluate(() => { setMode('split'); scrollSyncUi.lock = false; scrollSyncUi.suppressUntil = 0; });
      await scrollPane(page, 'editor', 0);
      await scrollPane(page, 'preview', 0);
      await page.evaluate(setUp);
      await scrollPane(page, 'editor', 800);
      await scrollPane(page, 'preview', 300);
      const p = await positions(page);
      // A pane that is not displayed has no scroll position of its own.
      if (label !== 'edit mode') assert.equal(p.preview, 300, label);
      if (label !== 'read mode') assert.equal(p.editor, 800, label);
    }
  });
});
