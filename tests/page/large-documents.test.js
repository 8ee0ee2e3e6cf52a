// Large documents: the preview goes in by parts and ends exactly as the renderer's output;
// the outline, find marks, scroll sync and heading jumps work on it (held by the long-document
// editor); a document that is slow to edit opens with a word about it, and one too large to
// open is explained; a long document for the text area shows its first screen before the text
// area has laid it out.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, questions, answer, recordToasts, toasts, settle } = require('./harness');
const { withPanes, nextFrames, activePreviewMark } = require('./panes-fixture');
const { longDocument: longMarkdown } = require('../long-markdown');

const session = useBrowser();

// About 150 KB: a preview long enough to go in by parts, short enough to stay whole (longer ones
// keep only the blocks near the view).
const longDocument = () => longMarkdown(800);

// True when the preview's DOM equals the DOM of the renderer's whole output.
const previewIsRendered = (page) => page.evaluate(() => {
  const reference = document.createElement('article');
  reference.innerHTML = MD.render(editorView.value);
  const preview = document.getElementById('preview');
  return preview.childNodes.length === reference.childNodes.length &&
    [...reference.childNodes].every((node, k) => node.isEqualNode(preview.childNodes[k]));
});

test('a long preview goes in by parts and ends as exactly the renderer output, also when an edit cuts it short', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const [first, large] = await page.evaluate((text) => {
      setEditorText(text, '\n');
      return [previewEl.childElementCount, editorView.large];
    }, longDocument());
    assert.ok(first > 20 && first < 5000, `first part: ${first} blocks`);
    assert.equal(large, true, 'held by the long-document editor');
    // An edit at the start while the rest is still going in.
    await page.evaluate(() => {
      editorView.setSelectionRange(0, 0);
      editorView.insertText('# New top\n\n');
      const at = editorView.value.indexOf('Section 780');
      editorView.setSelectionRange(at, at + 'Section 780'.length);
      editorView.insertText('Section changed');
      renderNow();
    });
    await page.evaluate(() => previewSettled());
    assert.equal(await previewIsRendered(page), true);
    // A later small edit after the fill is a normal update of the changed block.
    await page.evaluate(() => {
      const at = editorView.value.indexOf('Section 10 ');
      editorView.setSelectionRange(at, at + 'Section 10 '.length);
      editorView.insertText('Section ten ');
      renderNow();
    });
    assert.equal(await previewIsRendered(page), true);
    // Another document while a fill runs: the fill stops and the new preview is whole at once.
    await page.evaluate((text) => setEditorText(text, '\n'), longDocument());
    await page.evaluate(() => { setEditorText('# short', '\n'); });
    assert.equal(await page.evaluate(() => previewEl.innerHTML), '<h1 data-line="0">short</h1>');
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => previewEl.innerHTML), '<h1 data-line="0">short</h1>');
  });
});

test('on a long preview the outline lists every heading and a jump lands on the heading in both panes', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await page.evaluate((text) => { setEditorText(text, '\n'); return previewSettled(); }, longDocument());
    assert.equal(await page.evaluate(() => document.querySelectorAll('#ol-body .ol-item').length), 800);
    await page.evaluate(() => jumpToHeading(700));
    // The smooth scroll takes its time over a long way.
    await page.waitForFunction(() => {
      const box = previewScrollBox();
      return Math.abs(outlineUi.headings[700].getBoundingClientRect().top - box.getBoundingClientRect().top - 10) <= 2;
    }, null, { timeout: 5000 }).catch(() => {});
    const seen = await page.evaluate(() => {
      const box = previewScrollBox();
      const h = outlineUi.headings[700];
      const e = editorView;
      return {
        offset: Math.round(h.getBoundingClientRect().top - box.getBoundingClientRect().top),
        text: h.textContent,
        caretLine: e.value.slice(0, e.selectionStart).split('\n').length - 1,
        line: outlineItems[700].line,
      };
    });
    assert.equal(seen.text, 'Section 700');
    assert.ok(Math.abs(seen.offset - 10) <= 2, `heading at ${seen.offset} px`);
    assert.equal(seen.caretLine, seen.line);
  });
});

test('on a long preview find marks every occurrence, Enter centres each, and scroll sync reaches the end', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await page.evaluate((text) => { setEditorText(text, '\n'); return previewSettled(); }, longDocument());
    await page.evaluate(() => { openFind(); });
    await page.fill('#find-input', 'needle 79');
    // In a long document the marks follow once typing pauses.
    await page.waitForFunction(() => document.querySelectorAll('#preview mark.find-hit').length === 11);
    // An occurrence far down the document, which the preview can put at its centre.
    await page.fill('#find-input', 'needle 65');
    await page.press('#find-input', 'Shift+Enter');
    await nextFrames(page, 14);
    const seen = await activePreviewMark(page);
    assert.deepEqual([seen.count, seen.marks, seen.active], ['11 / 11', 11, 'quoted needle 659']);
    assert.ok(Math.abs(seen.centre) <= 2, `mark ${seen.centre} px from the centre`);

    await page.evaluate(() => { closeFind(); setMode('split'); });
    await page.evaluate(() => {
      editorView.scrollTop = editorView.scrollHeight;
    });
    await nextFrames(page, 4);
    const end = await page.evaluate(() => {
      const box = previewScrollBox();
      return box.scrollHeight - box.clientHeight - box.scrollTop;
    });
    assert.ok(end < 2, `preview ${end} px from its end`);
  });
});

test('a document slow to edit opens with a notice; a file too large to open is explained, not silently dropped', async () => {
  const big = 'x'.repeat(1024 * 1024 + 1);
  const host = {
    files: { '/docs/big.md': big, '/docs/small.md': 'x'.repeat(1024 * 1024) },
    answers: {},
  };
  await session.withWorkspace({ host }, async ({ page, host: fake }) => {
    await recordToasts(page);
    await page.evaluate(() => doOpenPath('/docs/small.md'));
    assert.deepEqual(await questions(page), []);
    await page.evaluate(() => doOpenPath('/docs/big.md'));
    const [question] = await questions(page);
    assert.equal(question.message, '文档较大，编辑会变慢');
    assert.match(question.detail, /^「big\.md」有 1,048,577 个字符。/);
    assert.deepEqual(question.buttons, ['知道了']);
    await answer(page, '知道了');
    assert.equal(await page.evaluate(() => editorView.value.length), big.length);

    await fake.setAnswer('read_text_file', { ok: false, error: '文件过大（超过 16 MiB），无法打开' });
    await page.evaluate(() => doOpenPath('/docs/huge.md'));
    await fake.setAnswer('read_text_file', { ok: false, error: '系统找不到指定的文件。 (os error 2)' });
    await page.evaluate(() => doOpenPath('/docs/gone.md'));
    await settle(page);
    assert.deepEqual(await toasts(page), ['已打开 small.md', '已打开 big.md', '打开失败：文件过大（超过 16 MiB），无法打开',
      '打开失败：系统找不到指定的文件。 (os error 2)']);
    assert.equal(await page.evaluate(() => state.tabs.map((t) => t.name).join()), 'small.md,big.md');
  });
});

// What the page shows right after a document was put in, and once the next frame has been painted.
const shownNowAndAfterFrame = (page, act) => page.evaluate(async (act) => {
  const look = () => {
    const copy = document.getElementById('editor-first-screen');
    return {
      editorShown: getComputedStyle(editorEl).display !== 'none', copy: copy && !copy.hidden ? copy.textContent.length : 0,
      caret: editorEl.selectionStart, scroll: Math.round(editorEl.scrollTop), focus: document.activeElement.id,
    };
  };
  await new Function(`return (async () => { ${act} })()`)();
  const now = { ...look(), blocks: previewEl.childElementCount };
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  await new Promise((resolve) => requestAnimationFrame(resolve));
  return { now, after: look() };
}, act);

test('a long document opened or brought forward at its top shows its first screen before the text area; a tab further down comes back laid out', async () => {
  // Long enough for the stand-in, short enough for the text area.
  const long = longMarkdown(250);
  const host = { files: { '/docs/a.md': long, '/docs/b.md': long.replace('Section', 'Part') } };
  await session.withWorkspace({ host }, async ({ page }) => {
    await page.evaluate(() => editorEl.focus());
    const opened = await shownNowAndAfterFrame(page, "await doOpenPath('/docs/a.md')");
    assert.equal(opened.now.editorShown, false);
    assert.ok(opened.now.copy > 200 && opened.now.copy < 16000, `${opened.now.copy} characters in the copy`);
    // Afterwards the text area has its whole text, the keys (it had them before) and the caret at the start.
    assert.deepEqual(opened.after, { editorShown: true, copy: 0, caret: 0, scroll: 0, focus: 'editor' });
    // The preview's first screen came with the copy, the rest after it.
    await page.evaluate(() => previewSettled());
    assert.equal(await previewIsRendered(page), true);
    const blocks = await page.evaluate(() => previewEl.childElementCount);
    assert.ok(opened.now.blocks > 0 && opened.now.blocks < blocks / 4, `${opened.now.blocks} of ${blocks} blocks`);

    // Tab a scrolled down with its caret inside; b opened; then a again: it comes back where it was.
    await page.evaluate(() => {
      editorEl.setSelectionRange(30000, 30000);
      editorEl.scrollTop = 5000;
    });
    // b comes in at its top, not at the place the text area left with a's text.
    const second = await shownNowAndAfterFrame(page, "await doOpenPath('/docs/b.md')");
    assert.deepEqual([second.now.editorShown, second.after], [false, { editorShown: true, copy: 0, caret: 0, scroll: 0, focus: 'editor' }]);
    const back = await shownNowAndAfterFrame(page, 'restoreTab(state.tabs[0])');
    assert.deepEqual([back.now.editorShown, back.after], [true, { editorShown: true, copy: 0, caret: 30000, scroll: 5000, focus: 'editor' }]);
    // b, never scrolled, comes forward through the copy again.
    const top = await shownNowAndAfterFrame(page, 'restoreTab(state.tabs[1])');
    assert.deepEqual([top.now.editorShown, top.after], [false, { editorShown: true, copy: 0, caret: 0, scroll: 0, focus: 'editor' }]);
    assert.equal(await page.evaluate(() => editorEl.value.startsWith('## Part 0')), true);
  });
});
