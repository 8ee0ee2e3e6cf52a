// A very long preview keeps in the DOM only its top-level blocks near the view, the rest standing
// as placeholders: every block in is exactly the renderer's, the view never jumps when blocks come
// in or go out above it, and find, the outline, scroll sync, live edits, tabs, zoom and copying
// work on blocks whether they are in or not.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames, activePreviewMark } = require('./panes-fixture');
const { longDocument: longMarkdown } = require('../long-markdown');

const session = useBrowser();

// About 480 KB (1.4 M characters of HTML, 15,000 blocks), a heading every six blocks.
const longDocument = (sections = 2500, name) => longMarkdown(sections, name);

// The preview against the renderer's output: one child per block, every block in the DOM equal to
// the renderer's, the rest placeholders; and how many are in.
const windowState = (page) => page.evaluate(() => {
  const reference = document.createElement('template');
  reference.innerHTML = MD.render(editorView.value);
  const blocks = reference.content.children;
  const kids = previewEl.children;
  let real = 0;
  let wrong = 0;
  for (let k = 0; k < kids.length; k++) {
    if (kids[k].classList.contains('preview-stub')) continue;
    real++;
    if (!kids[k].isEqualNode(blocks[k])) wrong++;
  }
  // Between blocks one line break, as the renderer joins them, except between two placeholders.
  const stub = (el) => el.classList.contains('preview-stub');
  const want = [];
  for (let k = 0; k < kids.length; k++) {
    if (k > 0 && !(stub(kids[k - 1]) && stub(kids[k]))) want.push('\n');
    want.push(kids[k]);
  }
  const nodes = previewEl.childNodes.length === want.length &&
    [...previewEl.childNodes].every((node, i) => (node.nodeType === Node.TEXT_NODE ? node.data : node) === want[i]);
  return { blocks: blocks.length, children: kids.length, real, wrong, nodes };
});

// The blocks whose boxes meet the preview's view, as [first, last] indices, and whether all are in.
const blocksInView = (page) => page.evaluate(() => {
  const box = previewScrollBox();
  const v = box.getBoundingClientRect();
  const kids = [...previewEl.children];
  const seen = kids.map((el, k) => [k, el.getBoundingClientRect()]).filter(([, r]) => r.bottom > v.top && r.top < v.bottom).map(([k]) => k);
  return { first: seen[0], last: seen[seen.length - 1], allIn: seen.every((k) => !kids[k].classList.contains('preview-stub')) };
});

const scrollPreview = (page, fraction) => page.evaluate((f) => {
  const box = previewScrollBox();
  box.scrollTop = f * (box.scrollHeight - box.clientHeight);
}, fraction);

test('a long preview holds only the blocks near the view, each exactly the renderer\'s, and the view stays still as blocks come and go', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    let seen = await windowState(page);
    assert.equal(seen.children, seen.blocks);
    assert.ok(seen.nodes && seen.wrong === 0 && seen.real > 10 && seen.real < 300, JSON.stringify(seen));
    assert.ok((await blocksInView(page)).allIn);

    for (const fraction of [0.5, 0.93, 0.2]) {
      await scrollPreview(page, fraction);
      await nextFrames(page, 2);
      const view = await blocksInView(page);
      seen = await windowState(page);
      assert.ok(view.allIn && seen.nodes && seen.wrong === 0 && seen.real < 300, `at ${fraction}: ${JSON.stringify([view, seen])}`);
    }

    // Scrolled up by less than a screen, then by more: the blocks on screen before blocks came in
    // and went out above them are where they were.
    for (const screens of [0.7, 1.5]) {
      const before = await page.evaluate((n) => {
        const box = previewScrollBox();
        box.scrollTop -= n * box.clientHeight;
        const v = box.getBoundingClientRect();
        const kids = previewEl.children;
        const shown = [];
        for (let k = 0; k < kids.length; k++) {
          const r = kids[k].getBoundingClientRect();
          if (r.bottom > v.top && r.top < v.bottom && !kids[k].classList.contains('preview-stub')) shown.push([k, r.top]);
        }
        return shown;
      }, screens);
      await nextFrames(page, 2);
      const after = await page.evaluate((shown) => shown.map(([k]) => previewEl.children[k].getBoundingClientRect().top), before);
      // (Within a pixel: the view scrolls by whole pixels.)
      assert.ok(before.length > 0 && after.every((top, i) => Math.abs(top - before[i][1]) <= 1), `${screens} screens up: ${after} / ${before}`);
    }

    // A height once measured is kept: the whole preview, visited, is as long as the renderer's.
    const lengths = await page.evaluate(async () => {
      const box = previewScrollBox();
      for (box.scrollTop = 0; box.scrollTop + box.clientHeight < box.scrollHeight - 1; box.scrollTop += box.clientHeight) {
        followPreviewWindow();
      }
      followPreviewWindow();
      const windowed = box.scrollHeight;
      const whole = document.createElement('article');
      whole.className = 'markdown-body';
      whole.style.cssText = `position: absolute; visibility: hidden; height: auto; width: ${previewEl.offsetWidth}px`;
      whole.innerHTML = MD.render(editorView.value);
      previewEl.parentNode.appendChild(whole);
      const height = whole.offsetHeight;
      whole.remove();
      return [windowed, height];
    });
    assert.ok(Math.abs(lengths[0] - lengths[1]) < 40, `windowed ${lengths[0]} px, whole ${lengths[1]} px`);
  });
});

test('find counts every occurrence at once, marks the blocks that come in, and Enter reaches one whose block is not in', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    // The bar opened, the query typed and Enter pressed in one task: the count and the choice are
    // exact at once; the preview's marks come once its blocks' texts are read, in idle tasks.
    const first = await page.evaluate(() => {
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'needle 19';
      input.dispatchEvent(new Event('input'));
      flushFindMarks();
      findNext(false);
      return [document.getElementById('find-count').textContent, editorView.value.slice(editorView.selectionStart, editorView.selectionEnd + 1),
        document.querySelectorAll('#preview mark').length];
    });
    // 19 and 190-199 and 1900-1999; the query chose the first, Enter the second.
    assert.deepEqual(first, ['2 / 111', 'needle 190', 0]);
    await page.waitForFunction(() => document.querySelector('#preview mark.find-hit-active'));
    await nextFrames(page, 2);
    const chosen = await activePreviewMark(page);
    assert.deepEqual([chosen.count, chosen.active, chosen.actives, await page.evaluate(() => previewHitCount())],
      ['2 / 111', 'quoted needle 190', 1, 111]);
    assert.ok(Math.abs(chosen.centre) <= 2, `mark ${chosen.centre} px from the centre`);
    // Counted again (as after a render) while the chosen block is far from the view: that block
    // is not brought in nor the preview moved for its look, which it takes when it comes in.
    const later = await page.evaluate(async () => {
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r))));
      const box = previewScrollBox();
      const at = box.scrollTop;
      box.scrollTop = box.scrollHeight;
      await frames();
      highlightPreview();
      while (findUi.previewQuery !== findQuery() || findManyUi.readTimer) await new Promise((r) => setTimeout(r, 10));
      const block = itemHolding(findManyUi.units, findManyUi.activeOrdinal).node;
      const away = { looks: document.querySelectorAll('#preview mark.find-hit-active').length, notIn: isPreviewStub(block), stayed: box.scrollTop > at };
      box.scrollTop = at;
      await frames();
      const active = document.querySelector('#preview mark.find-hit-active');
      return { away, back: active && active.parentNode.textContent };
    });
    assert.deepEqual(later, { away: { looks: 0, notIn: true, stayed: true }, back: 'quoted needle 190' });
    // The last occurrence lies in a block far from the view.
    assert.equal(await page.evaluate(() => previewEl.children[previewEl.children.length - 1].classList.contains('preview-stub')), true);
    await page.press('#find-input', 'Shift+Enter');
    await page.press('#find-input', 'Shift+Enter');
    await nextFrames(page, 2);
    const jump = await activePreviewMark(page);
    assert.deepEqual([jump.count, jump.active, jump.actives], ['111 / 111', 'quoted needle 1999', 1]);
    assert.ok(Math.abs(jump.centre) <= 2, `mark ${jump.centre} px from the centre`);

    // Blocks coming in get their marks; the chosen occurrence keeps its look when its block comes back.
    await scrollPreview(page, 0.78);
    await nextFrames(page, 3);
    const back = await page.evaluate(async () => {
      const marks = () => [...document.querySelectorAll('#preview mark.find-hit')].map((m) => m.parentNode.textContent);
      const far = marks();
      const box = previewScrollBox();
      box.scrollTop = box.scrollHeight;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      jumpToHeading(19);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const atTop = marks();
      // The editor chooses at once; a block far away in the preview comes in a task later.
      findNext(true);
      const chosen = editorView.value.slice(editorView.selectionStart, editorView.selectionEnd + 2);
      await new Promise((r) => setTimeout(r, 0));
      const active = document.querySelector('#preview mark.find-hit-active');
      return { far: far.length, atTop, chosen, active: active && active.parentNode.textContent };
    });
    assert.ok(back.far > 3, `${back.far} marks far down`);
    assert.deepEqual(back.atTop, ['quoted needle 19']);
    assert.deepEqual([back.chosen, back.active], ['needle 1998', 'quoted needle 1998']);
  });
});

// Blocks out of the DOM are read for find from their HTML without parsing it where that gives
// the parser's text nodes exactly; blocks the parser would rearrange or change are parsed.
test('block texts read from the HTML are the parsed block\'s text nodes, or the block is parsed', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const result = await page.evaluate((doc) => {
      const parsedTexts = (html) => {
        const parsed = document.createElement('template');
        parsed.innerHTML = html;
        return parsed.content.children.length === 1 ? textsUnder(parsed.content.children[0]) : null;
      };
      const compare = (html) => {
        const texts = htmlTexts(html);
        return { html, read: texts !== null, same: texts === null || JSON.stringify(texts) === JSON.stringify(parsedTexts(html)) };
      };
      const usual = MD.renderBlocks(doc.split('\n'), 0).blocks.map(compare);
      const odd = ['Ab &amp; <b>x</b>', 'a\r\nb\r\n\n```\nx\r\ny\n```', 'x\0y', 'lone \ud800 half',
        '[out [in](https://a.example/) tail](https://b.example/)', '*a **b* c**', '<p>raw</p> &copy; &#65;',
        '| A | B |\n|---|---|\n| `<td>` | x |', '1. a\n   - b\n\n     c', '![a"b>c](x "t>")'].map((md) => MD.render(md).split('\n\n'));
      const made = [
        '<p>a<div>b</div></p>', '<p>a<a href="x">b<a href="y">c</a>d</a>e</p>', '<table>x<tr><td>y</td></tr></table>',
        '<div><li>b</li></div>', '<pre>\nx</pre>', '<p>a &nbsp; b</p>', '<p>a</p><p>b</p>', '<p>a<b>c</b></p>',
        '<div><tr><td>x</td></tr></div>', '<p>x</em></p>',
      ].map(compare);
      return { usual, odd: odd.flat().map(compare), made };
    }, longDocument(40) + '\n\n- [x] done **bold** ~~gone~~ <tag> & "q" \'s\'\n\n#### T ![i](p.png) https://a.example/x?y=1&z=2\n\n---\n\n> a\n>\n> - b\n\n| A | B |\n|:-|-:|\n| a < b | `c` |');
    // The renderer's usual blocks are all read straight from their HTML, each as parsed.
    assert.deepEqual(result.usual.filter((r) => !r.read || !r.same), []);
    // Whatever its kind, a block read from its HTML reads as parsed.
    assert.deepEqual(result.odd.filter((r) => !r.same), []);
    // Made-up HTML the parser rearranges is never read straight.
    assert.deepEqual(result.made.filter((r) => r.read), []);
  });
});

test('a query changed and the preview edited while its blocks are read: the marks and the count are the last query\'s', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    const typeQuery = (q) => page.evaluate((query) => {
      const input = document.getElementById('find-input');
      input.value = query;
      input.dispatchEvent(new Event('input'));
      flushFindMarks();
    }, q);
    await page.evaluate(() => openFind());
    await typeQuery('needle 19');
    // An edit near the top renders again, replacing blocks already read; then the query changes.
    await page.evaluate(() => {
      editorView.setSelectionRange(0, 0);
      insertEditorText('needle 19 needle 199\n\n');
      renderNow();
    });
    await typeQuery('needle 199');
    await page.waitForFunction(() => findUi.previewQuery === 'needle 199' && !findManyUi.readTimer);
    const seen = await page.evaluate(() => {
      markAllPreviewUnits();
      return [findUi.matches.length, previewHitCount(), [...new Set([...document.querySelectorAll('#preview mark.find-hit')].map((m) => m.textContent))]];
    });
    // 199 and 1990-1999 in the document, and the one typed.
    assert.deepEqual(seen, [12, 12, ['needle 199']]);
  });
});

test('the outline lists every heading; a jump to one not in lands it at the top of the view and marks its row', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    await page.evaluate(() => setOutlineVisible(true, false));
    assert.equal(await page.evaluate(() => document.querySelectorAll('#ol-body .ol-item').length), 2500);
    for (const position of [2000, 37, 2499]) {
      await page.evaluate((p) => jumpToHeading(p), position);
      await nextFrames(page, 3);
      const seen = await page.evaluate((p) => {
        const box = previewScrollBox();
        const h = [...previewEl.querySelectorAll('h2')].find((el) => el.textContent === `Section ${p}`);
        const e = editorView;
        // The row of the last heading at or above the line 30 px into the pane.
        const line = outlineUi.previewPane.getBoundingClientRect().top + 30;
        const above = [...previewEl.querySelectorAll('h2')].filter((el) => el.getBoundingClientRect().top <= line).pop();
        syncOutlineActive();
        return {
          expected: above.textContent.replace('Section ', ''),
          offset: h && Math.round(h.getBoundingClientRect().top - box.getBoundingClientRect().top),
          atEnd: box.scrollTop >= box.scrollHeight - box.clientHeight - 1,
          caretLine: e.value.slice(0, e.selectionStart).split('\n').length - 1,
          line: outlineItems[p].line,
          active: document.querySelector('#ol-body .ol-item.active').dataset.index,
        };
      }, position);
      assert.equal(seen.caretLine, seen.line);
      assert.equal(seen.active, seen.expected);
      if (position !== 2499) assert.equal(seen.active, String(position));
      // The last heading cannot come to the top: the view ends with the document.
      if (position === 2499) assert.ok(seen.atEnd && seen.offset > 10, JSON.stringify(seen));
      else assert.ok(Math.abs(seen.offset - 10) <= 2, `heading ${position} at ${seen.offset} px`);
    }
  });
});

test('scroll sync carries either pane to the other, to the end and back', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    const ratios = async () => page.evaluate(() => {
      const ratio = (el) => el.scrollTop / (el.scrollHeight - el.clientHeight);
      return [ratio(editorView), ratio(previewScrollBox())];
    });
    await page.evaluate(() => { editorView.scrollTop = editorView.scrollHeight; });
    await nextFrames(page, 4);
    assert.ok((await ratios())[1] > 0.9999, JSON.stringify(await ratios()));
    await page.evaluate(() => { editorView.scrollTop = editorView.scrollHeight * 0.4; });
    await nextFrames(page, 4);
    let [editor, preview] = await ratios();
    assert.ok(Math.abs(editor - preview) < 0.01, `${editor} / ${preview}`);
    assert.ok((await blocksInView(page)).allIn);
    await scrollPreview(page, 0.7);
    await nextFrames(page, 4);
    [editor, preview] = await ratios();
    assert.ok(Math.abs(editor - preview) < 0.01 && preview > 0.65, `${editor} / ${preview}`);
  });
});

test('edits replace their blocks in or out of the DOM; a short document is whole again, a long one windowed again', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const text = longDocument();
    await loadDoc(page, text);
    // The edits start from the blocks kept compact, and keep them so.
    await page.waitForFunction(() => isCompactBlocks(previewShown.blocks) && previewSource.now.blocks === previewShown.blocks);
    const edit = (from, to) => page.evaluate(([a, b]) => {
      const at = editorView.value.indexOf(a);
      editorView.setSelectionRange(at, at + a.length);
      editorView.insertText(b);
      renderNow();
    }, [from, to]);
    // In view, far from it, lines added at the top (every heading's line moves), a block removed.
    await edit('quoted needle 0\n', 'quoted needle 0 edited\n');
    await edit('quoted needle 2000\n', 'quoted needle 2000 edited\n\nand a new paragraph\n');
    await edit('## Section 0\n', '# Top\n\none\n\ntwo\n\n## Section 0\n');
    await edit('> quoted needle 1999\n', '');
    let seen = await windowState(page);
    assert.ok(seen.children === seen.blocks && seen.nodes && seen.wrong === 0, JSON.stringify(seen));
    assert.equal(await page.locator('#preview blockquote').first().textContent(), 'quoted needle 0 edited');
    await page.evaluate(() => jumpToHeading(outlineItems.findIndex((item) => item.text === 'Section 2000')));
    await nextFrames(page, 2);
    seen = await windowState(page);
    assert.ok(seen.nodes && seen.wrong === 0, JSON.stringify(seen));
    assert.equal(await page.evaluate(() => [...previewEl.querySelectorAll('p')].some((p) => p.textContent === 'and a new paragraph')), true);
    assert.equal(await page.evaluate(() => outlineItems.find((item) => item.text === 'Section 2000').line),
      text.split('\n').indexOf('## Section 2000') + 5);
    assert.equal(await page.evaluate(() => isCompactBlocks(previewShown.blocks) && previewSource.now.blocks === previewShown.blocks), true);
    // An edit that leaves a short text: the preview is the whole render again.
    await page.evaluate(() => {
      editorView.setSelectionRange(2000, editorView.value.length);
      editorView.insertText('');
      renderNow();
    });
    assert.equal(await page.evaluate(() => !previewWindowed() && previewEl.innerHTML === MD.render(editorView.value)), true);

    await loadDoc(page, '# short\n\ntext');
    assert.equal(await page.evaluate(() => [previewEl.innerHTML, previewEl.classList.contains('preview-windowed')].join()),
      '<h1 data-line="0">short</h1>\n<p>text</p>,false');
    await loadDoc(page, text);
    seen = await windowState(page);
    assert.ok(seen.children === seen.blocks && seen.real < 300 && seen.wrong === 0, JSON.stringify(seen));
  });
});

test('a tab comes back to the same place in its long preview; zoom keeps the view on its block', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const place = () => page.evaluate(() => {
      const box = previewScrollBox();
      const v = box.getBoundingClientRect();
      const h = [...previewEl.querySelectorAll('h2')].find((el) => el.getBoundingClientRect().top >= v.top);
      return [h.textContent, Math.round(h.getBoundingClientRect().top - v.top)];
    });
    await page.evaluate(([a, b]) => {
      initWorkspace();
      state.tabs = [makeTab({ text: a, name: 'a.md' }), makeTab({ text: b, name: 'b.md' })];
      activateTab(state.tabs[0]);
    }, [longDocument(), longDocument(2500, 'Part')]);
    await nextFrames(page, 3);
    await page.evaluate(() => jumpToHeading(1500));
    await nextFrames(page, 3);
    const before = await place();
    assert.ok(before[0] === 'Section 1500' && Math.abs(before[1] - 10) <= 1, JSON.stringify(before));
    const samePlace = async () => {
      const now = await place();
      assert.ok(now[0] === before[0] && Math.abs(now[1] - before[1]) <= 1, JSON.stringify(now));
    };
    await page.evaluate(() => restoreTab(state.tabs[1]));
    await nextFrames(page, 3);
    assert.equal((await place())[0], 'Part 0');
    await page.evaluate(() => restoreTab(state.tabs[0]));
    await nextFrames(page, 3);
    await samePlace();

    // The preview alone, wider, then larger text: the heading at the top of the view stays there,
    // and the blocks around it are in. (Alone, since the editor, zoomed too, would carry it.)
    await page.evaluate(() => setMode('read'));
    await nextFrames(page, 3);
    await samePlace();
    const height = await page.evaluate(() => previewScrollBox().scrollHeight);
    await page.evaluate(() => applyZoom(3));
    await nextFrames(page, 3);
    await samePlace();
    assert.ok((await blocksInView(page)).allIn);
    const zoomed = await page.evaluate(() => previewScrollBox().scrollHeight);
    assert.ok(zoomed > height * 1.15, `${height} px, then ${zoomed} px`);
  });
});

test('a selection over blocks no longer in copies their text too', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, longDocument());
    const copied = await page.evaluate(async () => {
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const box = previewScrollBox();
      const quoteInView = () => [...previewEl.querySelectorAll('blockquote p')]
        .find((p) => p.getBoundingClientRect().top > box.getBoundingClientRect().top);
      // From inside the first quote, then scrolled far down and extended into a quote there, then
      // scrolled back halfway: the blocks between were never in, or have gone out again.
      const selection = window.getSelection();
      const start = quoteInView();
      selection.setBaseAndExtent(start.firstChild, 7, start.firstChild, 7);
      box.scrollTop = box.scrollHeight * 0.2;
      await frames();
      const end = quoteInView();
      selection.extend(end.firstChild, 6);
      await frames();
      box.scrollTop = box.scrollHeight * 0.1;
      await frames();
      const text = previewSelectionText();
      const event = new ClipboardEvent('copy', { clipboardData: new DataTransfer(), bubbles: true, cancelable: true });
      previewEl.dispatchEvent(event);
      const html = event.clipboardData.getData('text/html');
      return {
        ends: [start.textContent, end.textContent, previewEl.contains(start), previewEl.contains(end)],
        stubsBetween: previewWindow.real.slice(100, 1000).includes(false),
        text: [text.slice(0, 8), text.slice(-6), (text.match(/quoted needle/g) || []).length, (text.match(/Section \d+/g) || []).length],
        plain: event.clipboardData.getData('text/plain') === text,
        html: [(html.match(/<h2 /g) || []).length, html.includes('>Section 300</h2>')],
      };
    });
    const last = Number(copied.ends[1].replace('quoted needle ', ''));
    assert.ok(last > 400, copied.ends[1]);
    assert.deepEqual(copied, {
      ends: ['quoted needle 0', copied.ends[1], true, true],
      stubsBetween: true,
      // From "needle 0" of the first quote to "quoted" of the last, every section and quote between.
      text: ['needle 0', 'quoted', last - 1, last],
      plain: true,
      html: [last, true],
    });
  });
});

test('a very long code block is in parts laid out only near the view: its text and height are the renderer\'s, and find reaches far into it', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    // A fence left open after the first paragraph: 24,000 lines of code to the end.
    const code = Array.from({ length: 24000 }, (_, i) => `let line${i} = "<${i}>";`).join('\n');
    await loadDoc(page, `# Top\n\nintro\n\n\`\`\`js\n${code}`);
    const seen = await page.evaluate(() => {
      const block = previewEl.querySelector('.code-wrap');
      const reference = document.createElement('div');
      reference.className = 'markdown-body';
      reference.style.cssText = `position: absolute; left: -100000px; top: 0; width: ${previewEl.clientWidth}px`;
      reference.innerHTML = MD.render(editorView.value);
      previewEl.parentNode.appendChild(reference);
      const whole = reference.querySelector('.code-wrap');
      const parts = block.querySelectorAll('.code-part');
      const out = {
        parts: parts.length, windowed: previewWindowed(), text: block.textContent === whole.textContent,
        height: block.getBoundingClientRect().height - whole.getBoundingClientRect().height,
      };
      reference.remove();
      return out;
    });
    assert.deepEqual(seen, { parts: 60, windowed: true, text: true, height: 0 });

    await page.evaluate(() => {
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'line20090 ';
      input.dispatchEvent(new Event('input'));
    });
    await page.waitForFunction(() => document.querySelector('#preview mark.find-hit-active'));
    await nextFrames(page, 2);
    const chosen = await activePreviewMark(page);
    assert.deepEqual([chosen.count, chosen.marks, chosen.active.split('\n')[90]], ['1 / 1', 1, 'let line20090 = "<20090>";']);
    assert.ok(Math.abs(chosen.centre) <= 2, `mark ${chosen.centre} px from the centre`);
  });
});

test('long code blocks put into parts straight from their escaped text equal those the parser gives, and anything the parser would change is parsed', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      const lines = (n, line) => Array.from({ length: n }, (_, i) => line(i)).join('\n');
      const escapes = lines(6000, (i) => `if (a${i} < b && c > "d" || 'e') return ${i}; // 代码`);
      const cases = {
        'escapes and an info string': MD.render('```js\n' + escapes + '\n```'),
        'a NUL the parser drops': MD.render('```\n' + lines(15000, (i) => `x${i}\0y`) + '\n```'),
        'two long blocks, a short one and a list between': MD.render(['```', escapes, '```', '', '- item', '', '  ```', '  short <b>', '  ```', '',
          '```c', lines(9000, (i) => `p[${i}] = &q;`), '```', '', 'after'].join('\n')),
        'a long block inside a list item': MD.render('- item\n\n  ```\n' + lines(20000, (i) => `  <${i}>`) + '\n  ```'),
        'a reference the renderer never writes': `<div class="code-wrap"><pre><code>${lines(12000, (i) => `a &copy; ${i}`)}</code></pre></div>`,
      };
      const out = {};
      for (const [name, html] of Object.entries(cases)) {
        const reference = document.createElement('template');
        reference.innerHTML = html;
        splitLongCode(reference.content);
        const made = document.createElement('div');
        made.appendChild(previewFragment(html));
        const want = document.createElement('div');
        want.appendChild(reference.content);
        out[name] = [made.isEqualNode(want), made.querySelectorAll('.code-part').length > 0];
      }
      return out;
    });
    for (const [name, [equal, split]] of Object.entries(seen)) {
      assert.ok(equal, `${name}: differs from the parse`);
      assert.ok(split, `${name}: not split`);
    }
  });
});

test('a long code block brought back into a compact long preview takes its parts from the Markdown text, exactly as parsed', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const code = Array.from({ length: 12000 }, (_, i) => (i % 4 ? `if (a${i} < b && c > "d") return 'e'; // 代码` : '')).join('\n');
    for (const [name, text] of [
      ['closed, with an info string and an indented fence, blocks after it', `# Top\n\nintro\n\n  \`\`\`js\n${code}\n\`\`\`\n\n${longDocument(400)}`],
      ['left open to the end', `# Top\n\nintro\n\n${longDocument(400)}\n\n\`\`\`\n${code}`],
    ]) {
      await loadDoc(page, text);
      await page.waitForFunction(() => isCompactBlocks(previewShown.blocks));
      const seen = await page.evaluate(async () => {
        const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const blocks = previewShown.blocks;
        let k = 0;
        while (blocks.sizeAt(k) < LONG_CODE_CHARS) k++;
        const box = previewScrollBox();
        // Away from the block and back, so that it comes in again.
        for (const top of [k ? 0 : box.scrollHeight, k ? box.scrollHeight : 0]) {
          box.scrollTop = top;
          await frames();
        }
        bringPreviewBlockIn(k);
        const reference = document.createElement('template');
        reference.innerHTML = blocks.at(k);
        splitLongCode(reference.content);
        return {
          plain: fencedPlainTexts(blocks, k, k + 1) !== null,
          equal: previewEl.children[k].isEqualNode(reference.content.firstChild),
          parts: previewEl.children[k].querySelectorAll('.code-part').length,
        };
      });
      assert.deepEqual(seen, { plain: true, equal: true, parts: 30 }, name);
    }
  });
});
