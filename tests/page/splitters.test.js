// The three splitters: their bounds, `body.resizing` while dragging, and the stored widths and
// share coming back after a reload.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames } = require('./panes-fixture');

const session = useBrowser();

const box = (page, id) => page.evaluate((el) => {
  const r = document.getElementById(el).getBoundingClientRect();
  return { left: r.left, right: r.right, width: r.width };
}, id);

// Presses on the splitter, moves to x (several steps) and, unless asked not to, releases.
async function drag(page, id, x, { release = true } = {}) {
  const r = await page.evaluate((el) => {
    const b = document.getElementById(el).getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  }, id);
  await page.mouse.move(r.x, r.y);
  await page.mouse.down();
  await page.mouse.move(x, r.y, { steps: 4 });
  if (release) await page.mouse.up();
}

const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

const showSidebar = (page) => page.evaluate(() => {
  document.getElementById('sidebar').hidden = false;
  document.getElementById('sb-splitter').hidden = false;
});

test('the editor/preview divider follows the pointer within its bounds and marks the drag', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    assert.deepEqual(await page.evaluate(() => ['splitter', 'sb-splitter', 'ol-splitter'].map((id) => document.getElementById(id).title)),
      ['拖动调整宽度', '拖动调整目录宽度', '拖动调整大纲宽度']);
    await loadDoc(page, '# Text');
    await showSidebar(page);

    await drag(page, 'splitter', 700, { release: false });
    const during = await page.evaluate(() => [document.body.classList.contains('resizing'),
      document.getElementById('splitter').classList.contains('dragging'), dragging]);
    assert.deepEqual(during, [true, true, true]);
    assert.ok(Math.abs((await box(page, 'splitter')).left - 700) <= 1, 'the divider stays under the pointer');
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => [document.body.classList.contains('resizing'),
      document.getElementById('splitter').classList.contains('dragging'), dragging]), [false, false, false]);
    const ws = await box(page, 'workspace');
    assert.ok(Math.abs(Number(await stored(page, 'md-editor-split-pct')) - (await box(page, 'editor-pane')).width / ws.width) < 1e-6);

    await drag(page, 'splitter', 0);
    assert.equal((await box(page, 'editor-pane')).width, 220);

    // Far right: the preview keeps its 220 px and the outline stays inside the window.
    await drag(page, 'splitter', 5000);
    assert.equal((await box(page, 'preview-pane')).width, 220);
    assert.ok((await box(page, 'outline')).right <= ws.right);
  });
});

test('a share of 85 % or more is not stored, and the divider moves only in split mode', async () => {
  // The folder sidebar is put away, so the editor can take 85 % of the workspace.
  const storage = { 'md-editor-split-pct': '0.5', 'md-editor-sb': '1' };
  await withPanes(session.browser, { viewport: { width: 1700, height: 800 }, storage }, async ({ page }) => {
    await page.evaluate(() => setOutlineVisible(false));
    await drag(page, 'splitter', 5000);
    const share = (await box(page, 'editor-pane')).width / (await box(page, 'workspace')).width;
    assert.ok(share >= 0.85, `share ${share}`);
    assert.equal(await stored(page, 'md-editor-split-pct'), '0.5');

    await page.evaluate(() => setMode('edit'));
    const before = (await box(page, 'editor-pane')).width;
    await page.mouse.move(600, 400);
    await page.evaluate(() => document.getElementById('splitter').dispatchEvent(
      new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, buttons: 1, clientX: 600 })));
    assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), false);
    await page.mouse.down();
    await page.mouse.move(300, 400);
    await page.mouse.up();
    assert.equal((await box(page, 'editor-pane')).width, before);
  });
});

test('the side panels stay between their minimum and 60 % of the workspace', async () => {
  await withPanes(session.browser, { viewport: { width: 1303, height: 800 } }, async ({ page }) => {
    await showSidebar(page);
    const max = Math.floor((await box(page, 'workspace')).width * 0.6);
    const CASES = [
      // splitter, pointer x, panel, width, storage key
      ['sb-splitter', 5000, 'sidebar', max, 'md-editor-sb-w'],
      ['sb-splitter', 0, 'sidebar', 180, 'md-editor-sb-w'],
      ['sb-splitter', 300, 'sidebar', 300, 'md-editor-sb-w'],
      ['ol-splitter', 0, 'outline', max, 'md-editor-ol-w'],
      ['ol-splitter', 5000, 'outline', 160, 'md-editor-ol-w'],
      ['ol-splitter', 1303 - 250, 'outline', 250, 'md-editor-ol-w'],
    ];
    for (const [splitter, x, panel, width, key] of CASES) {
      await drag(page, splitter, x, { release: false });
      assert.equal(await page.evaluate((id) => document.getElementById(id).classList.contains('dragging'), splitter), true);
      assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), true);
      await page.mouse.up();
      assert.equal((await box(page, panel)).width, width, `${splitter} to ${x}`);
      assert.equal(await stored(page, key), String(width), `${key} after ${splitter} to ${x}`);
      assert.equal(await page.evaluate(() => [document.body.classList.contains('resizing'), panelDrag].join()), 'false,');
    }
    // A hidden panel's splitter starts nothing.
    await page.evaluate(() => setOutlineVisible(false));
    await page.evaluate(() => document.getElementById('ol-splitter').dispatchEvent(
      new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 })));
    assert.equal(await page.evaluate(() => panelDrag), null);
  });
});

test('dragged widths and the share come back after a reload', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await showSidebar(page);
    await drag(page, 'sb-splitter', 300);
    await drag(page, 'ol-splitter', 1380 - 260);
    await drag(page, 'splitter', 820);
    const share = Number(await stored(page, 'md-editor-split-pct'));
    await page.reload();
    await showSidebar(page);
    assert.equal((await box(page, 'sidebar')).width, 300);
    assert.equal((await box(page, 'outline')).width, 260);
    const ws = (await box(page, 'workspace')).width;
    assert.ok(Math.abs((await box(page, 'editor-pane')).width - ws * share) <= 1);
  });
});

test('stored widths are read as whole numbers, clamped, and ignored when unreadable or zero', async () => {
  const CASES = [
    // stored sidebar, stored outline, applied sidebar width, applied outline width (null: none
    // applied, the style sheet's width holds); at 1380 px, 60 % of the workspace is 828 px
    ['250.9', '199.99', 250, 199],
    ['5000', '12', 828, 160],
    ['abc', '0', null, null],
    ['', '-40', null, 160],
  ];
  for (const [sb, ol, sbWidth, olWidth] of CASES) {
    await withPanes(session.browser, { storage: { 'md-editor-sb-w': sb, 'md-editor-ol-w': ol } }, async ({ page }) => {
      const applied = await page.evaluate(() => ['sidebar', 'outline'].map((id) => {
        const basis = document.getElementById(id).style.flexBasis;
        return basis ? parseFloat(basis) : null;
      }));
      assert.deepEqual(applied, [sbWidth, olWidth], `stored ${JSON.stringify([sb, ol])}`);
      if (olWidth === null) assert.equal((await box(page, 'outline')).width, 210);
    });
  }
});

test('dragging the divider keeps the caret\'s line in view, or else the first line that was in view', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const paragraph = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit. '.repeat(12);
    await loadDoc(page, Array.from({ length: 60 }, (_, i) => `P${i} ${paragraph}`).join('\n\n'));
    // Where the editor draws `offset`, from the top of its view.
    const placeOf = (offset) => page.evaluate((o) =>
      editorLineTop(o, 0) + parseFloat(getComputedStyle(editorEl).paddingTop) - editorEl.scrollTop, offset);
    const viewHeight = await page.evaluate(() => editorEl.clientHeight);
    const splitterX = async () => (await box(page, 'splitter')).left;

    // The caret on paragraph 40, in view a third of the way down.
    const caret = await page.evaluate(() => editorEl.value.indexOf('P40 ') + 100);
    await page.evaluate((o) => {
      editorEl.focus();
      editorEl.setSelectionRange(o, o);
      editorEl.scrollTop = editorLineTop(o, 0) - editorEl.clientHeight / 3;
    }, caret);
    const before = await placeOf(caret);
    for (const x of [(await splitterX()) - 300, (await splitterX()) + 400]) {
      await drag(page, 'splitter', x);
      await nextFrames(page);
      const after = await placeOf(caret);
      assert.ok(after >= 0 && after < viewHeight, `the caret's line at ${after} of ${viewHeight}`);
      assert.ok(Math.abs(after - before) < 30, `the caret's line moved from ${before} to ${after}`);
    }

    // The caret out of view: the first line in view stays first.
    await page.evaluate(() => {
      editorEl.setSelectionRange(0, 0);
      editorEl.scrollTop = editorLineTop(editorEl.value.indexOf('P30 '), 0) + 18;
    });
    const top = await page.evaluate(() => editorEl.value.indexOf('P30 '));
    await drag(page, 'splitter', (await splitterX()) - 300);
    await nextFrames(page);
    const shown = await placeOf(top);
    assert.ok(Math.abs(shown) < 30, `the first line in view now at ${shown}`);
  });
});
