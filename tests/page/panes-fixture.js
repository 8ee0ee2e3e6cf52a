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
async function loadDoc(page, text) {
  await page.evaluate((t) => {
    document.getElementById('editor').value = t;
    renderNow();
  }, text);
}

const nextFrames = (page, n = 2) => page.evaluate((count) => new Promise((resolve) => {
  const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : resolve());
  step(count);
}), n);

module.exports = { withPanes, loadDoc, nextFrames };
