// View settings: the three view modes, the theme button and zoom in steps within its bounds.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');

const session = useBrowser();

const withPage = session.withCleanPage;

const viewMode = (page) => page.evaluate(() => ({
  state: state.mode,
  attr: document.getElementById('workspace').dataset.mode,
  active: [...document.querySelectorAll('#mode-seg button.active')].map((b) => b.dataset.mode),
  stored: localStorage.getItem('md-editor-mode'),
  panes: ['editor-pane', 'splitter', 'preview-pane'].filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none'),
}));

test('the mode buttons switch the panes, mark their segment and store the mode', async () => {
  await withPage({}, async ({ page }) => {
    for (const [mode, panes] of [
      ['edit', ['editor-pane']],
      ['read', ['preview-pane']],
      ['split', ['editor-pane', 'splitter', 'preview-pane']],
    ]) {
      await page.click(`#mode-seg button[data-mode="${mode}"]`);
      assert.deepEqual(await viewMode(page), { state: mode, attr: mode, active: [mode], stored: mode, panes });
    }
  });
});

test('leaving edit mode shows a preview that is already current', async () => {
  await withPage({}, async ({ page }) => {
    await page.click('#mode-seg button[data-mode="edit"]');
    const preview = await page.evaluate(() => {
      const ed = document.getElementById('editor');
      ed.value = '# 刚写的标题';
      ed.dispatchEvent(new Event('input'));
      // Still inside the 80 ms render delay.
      setMode('read');
      return document.querySelector('#preview h1') && document.querySelector('#preview h1').textContent;
    });
    assert.equal(preview, '刚写的标题');
  });
});

test('the theme button flips between light and dark and stores the choice', async () => {
  await withPage({}, async ({ page }) => {
    const theme = () => page.evaluate(() => [state.theme, document.documentElement.dataset.theme, localStorage.getItem('md-editor-theme')]);
    assert.deepEqual(await theme(), ['light', 'light', 'light']);
    await page.click('#btn-theme');
    assert.deepEqual(await theme(), ['dark', 'dark', 'dark']);
    await page.click('#btn-theme');
    assert.deepEqual(await theme(), ['light', 'light', 'light']);
  });
});

// Font sizes of the editor, its find highlight layer and the preview, as inline and as painted.
const sizes = (page) => page.evaluate(() => {
  const ids = ['editor', 'editor-hl', 'preview'];
  return {
    zoom,
    inline: ids.map((id) => document.getElementById(id).style.fontSize),
    painted: ids.map((id) => getComputedStyle(document.getElementById(id)).fontSize),
  };
});

test('zoom moves in tenths between 0.8 and 1.6 and Ctrl+0 returns to the style sheet sizes', async () => {
  await withPage({}, async ({ page }) => {
    assert.deepEqual(await sizes(page), { zoom: 1, inline: ['', '', ''], painted: ['13.5px', '13.5px', '14.5px'] });
    const step = (n, times = 1) => page.evaluate(([s, k]) => { for (let i = 0; i < k; i++) applyZoom(s); }, [n, times]);

    await step(-1);
    assert.deepEqual(await sizes(page), { zoom: 0.9, inline: ['12.2px', '12.2px', '13.1px'], painted: ['12.2px', '12.2px', '13.1px'] });
    await step(+1, 7);
    assert.deepEqual((await sizes(page)).inline, ['21.6px', '21.6px', '23.2px']);
    assert.equal((await sizes(page)).zoom, 1.6);
    await step(+1);
    assert.equal((await sizes(page)).zoom, 1.6);

    const levels = [];
    for (let i = 0; i < 8; i++) { await step(-1); levels.push((await sizes(page)).zoom); }
    assert.deepEqual(levels, [1.5, 1.4, 1.3, 1.2, 1.1, 1, 0.9, 0.8]);
    await step(-1);
    assert.deepEqual(await sizes(page), { zoom: 0.8, inline: ['10.8px', '10.8px', '11.6px'], painted: ['10.8px', '10.8px', '11.6px'] });

    await step(0);
    assert.deepEqual(await sizes(page), { zoom: 1, inline: ['', '', ''], painted: ['13.5px', '13.5px', '14.5px'] });

    // Zoom is never stored: a reload starts again at 1.
    await step(+1, 3);
    await page.reload();
    assert.deepEqual(await sizes(page), { zoom: 1, inline: ['', '', ''], painted: ['13.5px', '13.5px', '14.5px'] });
  });
});
