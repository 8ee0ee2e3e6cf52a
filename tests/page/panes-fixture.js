// Shared set-up of the find, outline, link, scroll-sync and splitter tests: a started page in a
// fresh context, and documents loaded the way typing does (editor text, then a render).
'use strict';

const { openPage } = require('./harness');

async function withPanes(browser, options, fn) {
  const opened = await openPage(browser, options);
  try {
    return await fn(opened);
  } finally {
    await opened.context.close();
  }
}

// The editor holds `text`; the render rebuilds the preview, the outline and the find marks.
// A long text stays in the text area, edits too: these tests are of the text area's own handling.
async function loadDoc(page, text) {
  await page.evaluate((t) => {
    if (t.length >= editorView.largeFrom) editorView.largeFrom = Infinity;
    document.getElementById('editor').value = t;
    renderNow();
  }, text);
}

const nextFrames = (page, n = 2) => page.evaluate((count) => new Promise((resolve) => {
  const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
  step(count);
}), n);

// The chosen find mark in the preview: the count shown, how many marks and chosen marks there
// are, the chosen one's text and how far its middle is from the preview's middle (px).
const activePreviewMark = (page) => page.evaluate(() => {
  const box = previewScrollBox();
  const mark = document.querySelector('#preview mark.find-hit-active');
  const r = mark.getBoundingClientRect();
  const b = box.getBoundingClientRect();
  return {
    count: document.getElementById('find-count').textContent,
    marks: document.querySelectorAll('#preview mark.find-hit').length,
    actives: document.querySelectorAll('#preview mark.find-hit-active').length,
    active: mark.parentNode.textContent,
    centre: Math.round(r.top + r.height / 2 - (b.top + box.clientHeight / 2)),
  };
});

module.exports = { withPanes, loadDoc, nextFrames, activePreviewMark };
