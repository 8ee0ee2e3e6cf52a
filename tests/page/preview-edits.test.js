// After an edit the preview renders again only the blocks around it, in short slices: whatever the
// edit, the preview, its outline and the counts are then exactly what a fresh whole render gives,
// in a preview held whole and in a long one that keeps only the blocks near the view.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes } = require('./panes-fixture');
const { longDocument } = require('../long-markdown');

const session = useBrowser();

const fixture = (filler) => [
  '# Title', '', 'intro with a [ref] far from its definition', 'second line of the intro', '',
  '- item one', '- item two', '', '> quote one', '> quote two', '', '## Middle', '',
  'para A', 'para B', '', '| a | b |', '|---|---|', '| 1 | 2 |', '', filler, '',
  '## End', '', 'the last paragraph', '',
].join('\n');

// Each edit: the text to find (its first occurrence) and what takes its place.
const EDITS = [
  ['inside a paragraph', 'para A', 'para A, longer'],
  ['a paragraph split in two', 'para A, longer\npara B', 'para A, longer\n\npara B'],
  ['two paragraphs joined', 'para A, longer\n\npara B', 'para A, longer\npara B'],
  ['a line that turns the one above into a table header', 'para B\n', 'para B\nx | y\n--|--\n'],
  ['a fenced code block opened and left open', '## Middle\n', '```js\n## Middle\n'],
  ['the fence closed further down', 'para B\n', 'para B\n```\n'],
  ['the fence removed again', '```js\n## Middle', '## Middle'],
  ['a link reference definition far from its use', '## End\n', '[ref]: https://example.com/\n\n## End\n'],
  ['a list item and a continuation line added', '- item two\n', '- item two\n  more of two\n- item three\n'],
  ['a blockquote continued', '> quote two\n', '> quote two\n> quote three\n'],
  ['a heading inside a list item', '- item one\n', '- item one\n\n  ## in a list\n'],
  ['a quote line made a heading', '> quote one', '> ### quoted'],
  ['a heading renamed and demoted', '## Middle', '### Middle renamed'],
  ['lines added at the top move every heading', '# Title\n', '# New top\n\nnew intro\n\n# Title\n'],
  ['a heading removed', '## End\n', ''],
  ['the last character removed', 'the last paragraph\n', 'the last paragraph'],
  ['typed at the very end', 'the last paragraph', 'the last paragraph and more'],
];

// Applies an edit as typing does (the editor's own input, a render after the pause) and waits for
// the preview to follow it.
const applyEdit = (page, [, from, to]) => page.evaluate(async ([a, b]) => {
  const at = editorView.value.indexOf(a);
  if (at < 0) throw new Error(`not in the text: ${a}`);
  editorView.setSelectionRange(at, at + a.length);
  editorView.insertText(b);
  if (!editorView.large) editorView.area.dispatchEvent(new Event('input'));
  while (renderFrame || renderTimer || !previewSource.now || previewSource.now.text !== editorView.value) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}, [from, to]);

// The preview against a fresh whole render: every block in the DOM equal to the renderer's (in a
// windowed preview the others are placeholders, and the blocks it keeps are the renderer's), the
// outline's items and rows, and the counts.
const compareWithWholeRender = (page) => page.evaluate(() => {
  const html = MD.render(editorView.value);
  const reference = document.createElement('template');
  reference.innerHTML = html;
  const want = reference.content.children;
  const kids = previewEl.children;
  const wrong = [];
  for (let k = 0; k < Math.max(kids.length, want.length); k++) {
    if (kids[k] && kids[k].classList.contains('preview-stub')) continue;
    if (!kids[k] || !want[k] || !kids[k].isEqualNode(want[k])) wrong.push(k);
  }
  const headings = [...want].flatMap((el) => (el.matches('h1,h2,h3,h4,h5,h6') ? [el] : [...el.querySelectorAll('h1,h2,h3,h4,h5,h6')]));
  const stats = MD.stats(editorView.value);
  return {
    wrong,
    children: kids.length === want.length,
    blocks: previewShown.blocks.join('\n') === html,
    whole: previewWindowed() || previewEl.innerHTML === html,
    outline: JSON.stringify(outlineItems) === JSON.stringify(headings.map(headingItem)) &&
      // A long outline holds only the rows near its view: each row there shows its own item.
      [...document.querySelectorAll('#ol-body .ol-item')].every((row) => {
        const item = outlineItems[Number(row.dataset.index)];
        return item !== undefined && row.dataset.level === String(item.level) && row.textContent === item.text;
      }) &&
      (outlineWindow.on || document.querySelectorAll('#ol-body .ol-item').length === outlineItems.length),
    counts: [stWords.textContent, stChars.textContent].join() === [`${countFormat.format(stats.words)} 字`, `${countFormat.format(stats.chars)} 字符`].join(),
  };
});

const loadEditor = (page, text) => page.evaluate((t) => setEditorText(t, '\n'), text);

for (const [name, filler, windowed] of [
  ['a preview held whole', 'filler paragraph\n\n'.repeat(50), false],
  ['a long preview that keeps only the blocks near the view', longDocument(1200), true],
]) {
  test(`after edits of every kind ${name} equals a fresh whole render`, async () => {
    await withPanes(session.browser, {}, async ({ page }) => {
      await loadEditor(page, fixture(filler));
      assert.equal(await page.evaluate(() => previewWindowed()), windowed);
      for (const edit of EDITS) {
        await applyEdit(page, edit);
        const seen = await compareWithWholeRender(page);
        assert.deepEqual(seen, { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true }, edit[0]);
      }
    });
  });
}

// A key that lands after an edit's blocks went in and before the outline's own task: the outline
// reads its headings after the next render, across both edits.
test('two edits rendered before the outline of a long preview catches up give the whole render\'s outline', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadEditor(page, fixture(longDocument(1200)));
    await page.evaluate(() => {
      for (const [a, b] of [['## Middle', '## Middle moved\n\nnew'], ['# Title\n', '# Title\n\n- ## Second\n']]) {
        const at = editorView.value.indexOf(a);
        editorView.setSelectionRange(at, at + a.length);
        editorView.insertText(b);
        const job = startSourceUpdate(previewSource.now, editorView.value);
        runSourceUpdate(job);
        showRenderedBlocks(job, editorView.value);
      }
      cancelPendingRender();
      afterRender();
    });
    assert.deepEqual(await compareWithWholeRender(page), { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true });
  });
});

test('a long render after an edit runs in slices, and a key pressed meanwhile starts it over from the new text', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadEditor(page, Array.from({ length: 12000 }, (_, i) => `## Heading ${i}\n\na paragraph ${i} with *words*\n`).join('\n'));
    // One run of the renderer per slice, each slice counted; after the second, a key (between tasks).
    await page.evaluate(() => {
      const run = runSourceUpdate;
      window.slices = 0;
      runSourceUpdate = (job, more) => {
        if (++window.slices === 2) {
          window.midway = previewSource.now.text === editorView.value;
          setTimeout(() => {
            editorView.setSelectionRange(0, 4);
            editorView.insertText('# Top\n');
          }, 0);
        }
        let once = true;
        return run(job, () => {
          const go = once;
          once = false;
          return go && more();
        });
      };
      // An unclosed fence at the top makes all that follows code: the whole text is rendered again.
      editorView.setSelectionRange(0, 0);
      editorView.insertText('```\n');
    });
    await page.waitForFunction(() => window.slices > 2 && editorView.value.startsWith('# Top'));
    assert.equal(await page.evaluate(() => window.midway), false);
    await page.waitForFunction(() => !renderFrame && !renderTimer && previewSource.now.text === editorView.value);
    assert.deepEqual(await compareWithWholeRender(page), { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true });
    assert.equal(await page.evaluate(() => previewEl.querySelector('h1').textContent), 'Top');
  });
});

// A long text loaded from its top: the first screens at once, the rest rendered in slices, ending as
// exactly the whole render; an edit or another text loaded meanwhile starts over from nothing.
test('a long text loaded from its top shows its first screens at once and renders the rest in slices; an edit or another load meanwhile starts over', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const first = longDocument(3000);
    const second = longDocument(3000, 'Other');
    // Counts the slices and the preview's children before each; after the second, `window.during`
    // runs (between tasks) once.
    await page.evaluate(() => {
      const run = runSourceUpdate;
      window.slices = 0;
      window.children = [];
      runSourceUpdate = (job, more) => {
        if (++window.slices === 3 && window.during) setTimeout(window.during, 0);
        window.children.push(previewEl.childElementCount);
        return run(job, more);
      };
    });
    const load = (text) => page.evaluate(async (t) => {
      window.slices = 0;
      window.children = [];
      holdFirstScreen(true);
      setEditorText(t, '\n');
      const html = MD.render(t);
      const reference = document.createElement('template');
      reference.innerHTML = html;
      const kids = [...previewEl.children];
      const seen = {
        loading: previewSource.loading,
        few: kids.length > 0 && kids.length < reference.content.children.length / 10,
        asWhole: kids.every((el, k) => el.isEqualNode(reference.content.children[k])),
        outline: outlineItems.length > 0 && outlineItems.every((item, k) => item.text === reference.content.querySelectorAll('h2')[k].textContent),
      };
      // The status bar counts the loaded text in tasks of its own, long before the last slice.
      const stats = MD.stats(t);
      const counts = [`${countFormat.format(stats.words)} 字`, `${countFormat.format(stats.chars)} 字符`].join();
      while (previewSource.loading && [stWords.textContent, stChars.textContent].join() !== counts) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      seen.counts = previewSource.loading;
      return seen;
    }, text);
    const settled = () => page.evaluate(async () => {
      await previewSettled();
      return { slices: window.slices, loading: previewSource.loading, pending: Boolean(renderTimer || renderFrame) };
    });
    const exact = { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true };

    assert.deepEqual(await load(first), { loading: true, few: true, asWhole: true, outline: true, counts: true });
    const done = await settled();
    assert.ok(done.slices > 3, `rendered in ${done.slices} slices`);
    // The placeholders of the blocks came in with the slices, not all at the end.
    const grew = await page.evaluate(() => [new Set(window.children).size, window.children.at(-1) > window.children[0], window.children.at(-1) < previewEl.childElementCount]);
    assert.deepEqual(grew.slice(1), [true, true]);
    assert.ok(grew[0] > 3, `${grew[0]} counts of children`);
    assert.deepEqual({ ...done, slices: 0 }, { slices: 0, loading: false, pending: false });
    assert.deepEqual(await compareWithWholeRender(page), exact);
    assert.equal(await page.evaluate(() => previewWindowed()), true);

    // An edit while the rest renders: the preview follows the edited text.
    await page.evaluate(() => {
      window.during = () => {
        window.during = null;
        editorView.setSelectionRange(0, 0);
        editorView.insertText('# Edited while loading\n\n');
      };
    });
    await load(second);
    await page.waitForFunction(() => editorView.value.startsWith('# Edited') && !previewSource.loading && !renderTimer && !renderFrame);
    await page.evaluate(() => previewSettled());
    assert.deepEqual(await compareWithWholeRender(page), exact);
    assert.equal(await page.evaluate(() => previewEl.querySelector('h1').textContent), 'Edited while loading');

    // Another text loaded while the rest renders: only that text's render goes on.
    await page.evaluate((t) => {
      window.during = () => {
        window.during = null;
        window.slices = 0;
        holdFirstScreen(true);
        setEditorText(t, '\n');
      };
    }, first);
    await load(second);
    await page.evaluate(() => previewSettled());
    await page.waitForFunction(() => !renderTimer && !renderFrame);
    assert.equal(await page.evaluate(() => editorView.value.includes('## Section 2999')), true);
    assert.deepEqual(await compareWithWholeRender(page), exact);

    // A fence left open at the top makes one block of all the rest, which comes in parts
    // (21-preview-long-code.js): the source is exactly the render, the block's text the render's.
    await page.evaluate((t) => {
      holdFirstScreen(true);
      setEditorText(t, '\n');
    }, '~~~~\n' + first);
    await settled();
    const fenced = await compareWithWholeRender(page);
    assert.deepEqual({ ...fenced, wrong: fenced.wrong.length }, { ...exact, wrong: 1 });
    assert.equal(await page.evaluate(() => {
      const reference = document.createElement('template');
      reference.innerHTML = MD.render(editorView.value);
      return previewEl.children[0].textContent === reference.content.children[0].textContent && previewEl.children.length;
    }), 1);
  });
});

test('a launch file of some hundred kilobytes renders only its first screens right after its first frame and the rest after the editor took over; an edit before that renders the edited text; later loads of it render at once', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const text = longDocument(600);
    const exact = { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true };
    const load = () => page.evaluate(async (t) => {
      const run = runSourceUpdate;
      let slices = 0;
      runSourceUpdate = (job, more) => (slices++, run(job, more));
      const shown = previewEl.innerHTML;
      holdFirstScreen(true, true);
      setEditorText(t, '\n');
      // Beside the editor the preview is left as it was for the first frame.
      const untilFrame = [slices, previewEl.innerHTML === shown];
      let firstPart = null;
      afterFirstScreenFrame(() => { firstPart = [...previewEl.children]; });
      await firstScreenReleased();
      runSourceUpdate = run;
      const reference = document.createElement('template');
      reference.innerHTML = MD.render(t);
      const first = firstPart.length > 0 && firstPart.length < reference.content.children.length / 10 &&
        firstPart.every((el, k) => el.isEqualNode(reference.content.children[k]));
      return { untilFrame, first, slicesBeforeRelease: slices, loading: previewSource.loading };
    }, text);

    assert.deepEqual(await load(), { untilFrame: [0, true], first: true, slicesBeforeRelease: 1, loading: true });
    await page.evaluate(() => previewSettled());
    assert.deepEqual(await compareWithWholeRender(page), exact);

    // The copy let go before its frame (a click on it, the wheel): the preview comes all the same.
    await page.evaluate(async (t) => {
      holdFirstScreen(true, true);
      setEditorText(t, '\n');
      releaseFirstScreen();
      await previewSettled();
    }, longDocument(600, 'Clicked'));
    assert.deepEqual(await compareWithWholeRender(page), exact);
    assert.equal(await page.evaluate(() => previewWindowed()), false);

    // The editor sent to its end before the rest came in: the grown preview follows it there.
    const ends = await page.evaluate(async (t) => {
      holdFirstScreen(true, true);
      setEditorText(t, '\n');
      await firstScreenReleased();
      editorView.scrollTop = editorView.scrollHeight;
      await new Promise((r) => setTimeout(r, 50));
      await previewSettled();
      const box = previewScrollBox();
      const at = (el) => el.scrollTop / Math.max(1, el.scrollHeight - el.clientHeight);
      return { editor: at(editorView) > 0.99, preview: at(box) > 0.99 };
    }, text);
    assert.deepEqual(ends, { editor: true, preview: true });

    // The same when a render of the whole (a switch of mode) takes over from the rest's slices,
    // also of a text long enough for the windowed preview.
    for (const [t, windowed] of [[text, false], [longDocument(2500), true]]) {
      const replaced = await page.evaluate(async (t) => {
        holdFirstScreen(true, true);
        setEditorText(t, '\n');
        await firstScreenReleased();
        const scrolled = new Promise((r) => editorView.addEventListener('scroll', r, { once: true }));
        editorView.scrollTop = editorView.scrollHeight;
        await scrolled;
        const early = previewSource.loading;
        renderNow();
        await previewSettled();
        // (The editor's copy holds the scroll lock until its frame: the preview follows then.)
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const at = (el) => el.scrollTop / Math.max(1, el.scrollHeight - el.clientHeight);
        return { early, editor: at(editorView) > 0.99, preview: at(previewScrollBox()) > 0.99, windowed: previewWindowed() };
      }, t);
      assert.deepEqual(replaced, { early: true, editor: true, preview: true, windowed });
    }

    // An edit before the rest began: its own render replaces the load's.
    await page.evaluate((t) => {
      holdFirstScreen(true, true);
      setEditorText(t, '\n');
      editorView.setSelectionRange(0, 0);
      editorView.insertText('# Edited at once\n\n');
      renderNow();
    }, longDocument(600, 'Other'));
    await page.waitForFunction(() => !previewSource.loading && !renderTimer && !renderFrame);
    await page.evaluate(() => previewSettled());
    assert.deepEqual(await compareWithWholeRender(page), exact);
    assert.equal(await page.evaluate(() => previewEl.querySelector('h1').textContent), 'Edited at once');

    // Once started, a text of that length loaded from its top is rendered whole at once (warm, fast).
    assert.deepEqual(await page.evaluate((t) => {
      holdFirstScreen(true);
      setEditorText(t, '\n');
      return [firstScreenHeld(), previewSource.loading, previewSource.now !== null && previewSource.now.blocks.join('\n') === MD.render(t)];
    }, text), [true, false, true]);
  });
});

// Closing a fence at the top of a long preview brings back every heading below it: those are read
// by runs in tasks of their own, the outline following once they are; an edit meanwhile wins.
test('headings an edit brings back by the thousand are read later by runs, and an edit meanwhile wins', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    // Long enough to stay windowed as one code block.
    await loadEditor(page, fixture(longDocument(3000)));
    const exact = { wrong: [], children: true, blocks: true, whole: true, outline: true, counts: true };
    for (const [name, then] of [
      ['nothing', null],
      ['a heading added at the top', ['# Title\n', '# Title\n\n## New first\n']],
      ['a heading far down renamed', ['## End', '## The end']],
      ['a heading near the top removed', ['## Middle\n', '']],
    ]) {
      const seen = await page.evaluate(async ([next]) => {
        windowHeadings.readAtOnce = 50;
        const edit = ([a, b]) => {
          const at = editorView.value.indexOf(a);
          editorView.setSelectionRange(at, at + a.length);
          editorView.insertText(b);
          renderNow();
        };
        // A fence longer than any in the text: nothing closes it.
        edit(['# Title\n', '````````\n# Title\n']);
        const fenced = outlineItems.length;
        edit(['````````\n# Title\n', '# Title\n']);
        const pending = headingsBeingRead() && outlineItems.length === fenced;
        if (next) edit(next);
        await previewSettled();
        return { pending, settled: !headingsBeingRead() };
      }, [then]);
      assert.deepEqual(seen, { pending: true, settled: true }, name);
      assert.deepEqual(await compareWithWholeRender(page), exact, name);
      if (then) await page.evaluate(([a, b]) => {
        const at = editorView.value.indexOf(b);
        editorView.setSelectionRange(at, at + b.length);
        editorView.insertText(a);
        renderNow();
      }, then);
      await page.evaluate(() => previewSettled());
    }
  });
});
