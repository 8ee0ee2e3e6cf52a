// The find bar: counting, choosing occurrences, its keys, the editor's highlight layer lying
// exactly under the text, and the marks in the preview.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser } = require('./harness');
const { withPanes, loadDoc, nextFrames } = require('./panes-fixture');

const session = useBrowser();

const findState = (page) => page.evaluate(() => ({
  count: document.getElementById('find-count').textContent,
  matches: Array.from(findUi.matches),
  index: findUi.index,
  selection: [document.getElementById('editor').selectionStart, document.getElementById('editor').selectionEnd],
  focus: document.activeElement.id,
  layerMarks: document.querySelectorAll('#editor-hl mark').length,
  previewMarks: document.querySelectorAll('#preview mark.find-hit').length,
}));

test('the bar holds its field, count and buttons with their texts, hidden at first', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const bar = await page.evaluate(() => ({
      hidden: document.getElementById('findbar').hidden,
      children: [...document.getElementById('findbar').children].map((el) => [el.id, el.textContent, el.title]),
      field: ['placeholder', 'spellcheck'].map((a) => document.getElementById('find-input').getAttribute(a)),
      countClass: document.getElementById('find-count').className,
      layerHidden: document.getElementById('editor-hl').getAttribute('aria-hidden'),
    }));
    assert.deepEqual(bar, {
      hidden: true,
      children: [
        ['find-input', '', ''], ['find-count', '', ''], ['find-prev', '↑', '上一个 (Shift+Enter)'],
        ['find-next', '↓', '下一个 (Enter)'], ['find-close', '✕', '关闭 (Esc)'],
      ],
      field: ['查找内容…', 'false'],
      countClass: 'find-count',
      layerHidden: 'true',
    });
  });
});

test('occurrences are counted ignoring case, left to right and never overlapping', async () => {
  const CASES = [
    // text, query, offsets, count text
    ['aaaa', 'aa', [0, 2], '共 2 处'],
    ['Find find FIND', 'FIND', [0, 5, 10], '共 3 处'],
    ['Find find FIND', 'fInD', [0, 5, 10], '共 3 处'],
    ['abc', 'x', [], '无匹配'],
    ['abc', '', [], ''],
    // A character whose lower case is longer must not shift the offsets that follow it.
    ['İİ ab ab', 'ab', [3, 6], '共 2 处'],
    ['😀x😀x', 'x', [2, 5], '共 2 处'],
  ];
  await withPanes(session.browser, {}, async ({ page }) => {
    await page.evaluate(() => openFind());
    for (const [text, query, offsets, count] of CASES) {
      const seen = await page.evaluate(([t, q]) => {
        document.getElementById('editor').value = t;
        document.getElementById('find-input').value = q;
        collectMatches();
        return [Array.from(findUi.matches), document.getElementById('find-count').textContent];
      }, [text, query]);
      assert.deepEqual(seen, [offsets, count], `${JSON.stringify(query)} in ${JSON.stringify(text)}`);
    }
  });
});

test('after an edit the text is folded again around the change only, as a fresh fold would give it', async () => {
  // Each text an edit of the one before. A final sigma folds to "ς", any other to "σ"; a
  // character whose lower case is longer makes the whole text fold character by character.
  const TEXTS = [
    'ΟΔΟΣ\nΟΔΟΣ x\nabc',
    'ΟΔΟΣΑ\nΟΔΟΣ x\nabc',
    'ΟΔΟΣΑ\nΟΔΟΣ x\nİ abc',
    'ΟΔΟΣ\nΟΔΟΣ x\nİ abc',
    'ΟΔΟΣ\nΟΔΟΣ x\nabc',
    'ΟΔΟΣ\n\nΟΔΟΣΑ x\nabc',
    'ΟΔΟΣΑ x\nabc',
    'ΟΔΟΣΑ x\r\nΣΑ',
    'ΟΔΟΣΑ x\r\nΣΑΣ',
    '',
  ];
  await withPanes(session.browser, {}, async ({ page }) => {
    await page.evaluate(() => {
      openFind();
      document.getElementById('find-input').value = 'σ';
    });
    for (const text of TEXTS) {
      const seen = await page.evaluate((t) => {
        document.getElementById('editor').value = t;
        collectMatches();
        const v = editorView.value;
        return [foldedEditor.text === v && foldedEditor.folded === foldCase(v),
          JSON.stringify(Array.from(findUi.matches)) === JSON.stringify(Array.from(matchOffsets(v, 'σ')))];
      }, text);
      assert.deepEqual(seen, [true, true], JSON.stringify(text));
    }
  });
});

test('a long text folded ahead in slices from when the bar opens gives what a whole fold gives', async () => {
  // More than two slices of whole lines; a final sigma on every line.
  const plain = 'ΟΔΟΣ ΣΑ abc ΟΔΟΣ\n'.repeat(40000);
  await withPanes(session.browser, {}, async ({ page }) => {
    for (const text of [plain, `${plain}İ\n`]) {
      await loadDoc(page, text);
      const seen = await page.evaluate(async () => {
        const slice = () => new Promise((resolve) => setTimeout(resolve, 0));
        const v = editorView.value;
        const same = () => foldedEditor.text === v && foldedEditor.folded === foldCase(v);
        // A query typed while the slices go on folds the rest at once: one slice of one piece
        // (the clock made to run fast), then the query.
        openFind();
        const clock = performance.now;
        let now = 0;
        performance.now = () => (now += 5);
        clearTimeout(foldAhead.timer);
        foldAheadSlice();
        performance.now = clock;
        const partial = foldAhead.at > 0 && foldAhead.at < v.length;
        document.getElementById('find-input').value = 'σ';
        collectMatches();
        const typed = [same(), JSON.stringify(Array.from(findUi.matches)) === JSON.stringify(Array.from(matchOffsets(v, 'σ')))];
        closeFind();
        openFind();
        while (foldAhead.timer) await slice();
        const ahead = foldedEditor.text === v ? same() : 'not folded';
        closeFind();
        return { partial, typed, ahead };
      });
      const whole = text === plain;
      assert.deepEqual(seen, { partial: true, typed: [true, true], ahead: whole ? true : 'not folded' }, whole ? 'plain' : 'with İ');
    }
  });
});

test('typing a query chooses the first occurrence while the focus and the document stay put', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const text = 'one Two\nthree two two\n';
    await loadDoc(page, text);
    await page.evaluate(() => openFind());
    await page.keyboard.type('two');
    const s = await findState(page);
    assert.deepEqual(s.matches, [4, 14, 18]);
    assert.equal(s.count, '1 / 3');
    assert.deepEqual(s.selection, [4, 7]);
    assert.equal(s.focus, 'find-input');
    assert.equal(await page.inputValue('#editor'), text);
    assert.deepEqual([s.layerMarks, s.previewMarks], [3, 3]);
    assert.equal(await page.locator('#editor-hl mark.find-hit-active').textContent(), 'Two');
    assert.equal(await page.locator('#preview mark.find-hit-active').textContent(), 'Two');

    // Editing the query back to nothing clears the count and every mark.
    for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
    const cleared = await findState(page);
    assert.deepEqual([cleared.count, cleared.layerMarks, cleared.previewMarks], ['', 0, 0]);
  });
});

test('Enter and Shift+Enter step through the occurrences and wrap at both ends', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'x ab ab ab');
    await page.evaluate(() => openFind());
    await page.keyboard.type('ab');
    const steps = [];
    for (const key of ['Enter', 'Enter', 'Enter', 'Shift+Enter', 'Shift+Enter']) {
      await page.keyboard.press(key);
      const s = await findState(page);
      steps.push([key, s.count, s.selection[0], s.focus]);
    }
    assert.deepEqual(steps, [
      ['Enter', '2 / 3', 5, 'find-input'],
      ['Enter', '3 / 3', 8, 'find-input'],
      ['Enter', '1 / 3', 2, 'find-input'],
      ['Shift+Enter', '3 / 3', 8, 'find-input'],
      ['Shift+Enter', '2 / 3', 5, 'find-input'],
    ]);
    // The buttons step the same way and leave the focus in the field.
    await page.click('#find-next');
    assert.deepEqual(await page.evaluate(() => [findUi.index, document.activeElement.id]), [2, 'find-input']);
    await page.click('#find-prev');
    assert.equal(await page.evaluate(() => findUi.index), 1);
  });
});

test('Escape closes the bar, keeps the query and the chosen text, and reopening searches only when asked', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'ab cd ab cd ab');
    await page.evaluate(() => openFind());
    await page.keyboard.type('cd');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    const closed = await findState(page);
    assert.equal(await page.isHidden('#findbar'), true);
    assert.deepEqual([closed.count, closed.matches, closed.index, closed.layerMarks, closed.previewMarks], ['', [], -1, 0, 0]);
    assert.deepEqual(closed.selection, [9, 11], 'the chosen occurrence stays selected');
    assert.equal(closed.focus, 'editor');

    // Reopening shows the kept query selected, with no count and no marks yet.
    await page.evaluate(() => openFind());
    const reopened = await page.evaluate(() => {
      const f = document.getElementById('find-input');
      return [f.value, f.selectionStart, f.selectionEnd, document.activeElement.id];
    });
    assert.deepEqual(reopened, ['cd', 0, 2, 'find-input']);
    const quiet = await findState(page);
    assert.deepEqual([quiet.count, quiet.layerMarks, quiet.previewMarks], ['', 0, 0]);
    // Shift+Enter with no current occurrence chooses the last, and marks both panes.
    await page.keyboard.press('Shift+Enter');
    const chosen = await findState(page);
    assert.deepEqual([chosen.count, chosen.selection, chosen.layerMarks, chosen.previewMarks], ['2 / 2', [9, 11], 2, 2]);
    assert.equal(await page.locator('#preview mark.find-hit-active').count(), 1);
  });
});

test('a kept query is searched again when the preview is rendered again', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'ab ab');
    await page.evaluate(() => { openFind(); document.getElementById('find-input').value = 'ab'; });
    await page.evaluate(() => renderNow());
    const s = await findState(page);
    assert.deepEqual([s.count, s.layerMarks, s.previewMarks], ['共 2 处', 2, 2]);
  });
});

test('opening the bar in read mode switches to split and stores it', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await page.evaluate(() => setMode('read'));
    await page.evaluate(() => openFind());
    assert.deepEqual(await page.evaluate(() => [state.mode, localStorage.getItem('md-editor-mode'),
      document.getElementById('workspace').dataset.mode]), ['split', 'split', 'split']);
  });
});

test('editing the document recounts at once and rebuilds the marks after the render', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'x x x x x\n');
    await page.evaluate(() => openFind());
    await page.keyboard.type('x');
    await page.keyboard.press('Enter');
    assert.equal((await findState(page)).count, '2 / 5');
    await page.click('#editor');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('x');
    assert.equal((await findState(page)).count, '共 6 处');
    await page.waitForFunction(() => document.querySelectorAll('#preview mark.find-hit').length === 6);
    assert.equal((await findState(page)).layerMarks, 6);
  });
});

test('preview marks split text nodes and never rewrite the rendered markup', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const doc = [
      'A **bold find** and fi**nd** split, [find](https://find.example/find) link.',
      '',
      'Only in a target: [here](https://example.com/needle).',
      '',
      'Less < and & amp <b>',
      '',
      '```',
      'code find',
      '```',
    ].join('\n');
    await loadDoc(page, doc);
    const rendered = await page.evaluate(() => document.getElementById('preview').innerHTML);
    await page.evaluate(() => openFind());

    await page.keyboard.type('find');
    const marks = await page.evaluate(() => findUi.previewHits.map((m) => [m.textContent, m.parentNode.localName]));
    // "fi**nd**" spans two text nodes and is not found; the link target is no text.
    assert.deepEqual(marks, [['find', 'strong'], ['find', 'a'], ['find', 'code']]);
    assert.equal((await findState(page)).matches.length, 5, 'the editor counts every occurrence in the source');

    await page.fill('#find-input', 'needle');
    await page.dispatchEvent('#find-input', 'input');
    const needle = await findState(page);
    assert.deepEqual([needle.count, needle.previewMarks, needle.layerMarks], ['1 / 1', 0, 1]);

    await page.fill('#find-input', '< and &');
    const special = await page.evaluate(() => findUi.previewHits.map((m) => m.textContent));
    assert.deepEqual(special, ['< and &']);

    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('preview').innerHTML), rendered,
      'closing restores the preview exactly');
    assert.equal(await page.evaluate(() => document.getElementById('preview').querySelectorAll('p')[0].childNodes.length),
      await page.evaluate((html) => { const d = document.createElement('div'); d.innerHTML = html; return d.querySelectorAll('p')[0].childNodes.length; }, rendered),
      'the text pieces are joined again');
  });
});

// For each mark of the layer, the editor's own caret positions under the mark's first and
// last character are the occurrence's start and end.
const layerAlignment = (page) => page.evaluate(() => {
  const marks = [...document.querySelectorAll('#editor-hl mark')];
  return marks.map((m, i) => {
    const rects = m.getClientRects();
    const first = rects[0];
    const last = rects[rects.length - 1];
    const start = document.caretPositionFromPoint(first.left + 1, first.top + first.height / 2);
    const end = document.caretPositionFromPoint(last.right - 1, last.top + last.height / 2);
    return { expected: [findUi.matches[i], findUi.matches[i] + document.getElementById('find-input').value.length],
      seen: [start && start.offsetNode.id, start && start.offset, end && end.offset] };
  });
});

test('the highlight layer lies exactly under the editor text, at default zoom and zoomed in', async () => {
  const doc = [
    'plain ab text with <ab> & "ab" quotes',
    '\tab after a tab, and a&b<b>',
    'a long wrapped line ' + 'word '.repeat(120) + 'ab at its end',
    'a word broken at the edge ' + 'x'.repeat(500) + 'ab',
    '中文ab字，全角ab',
    '😀ab',
    ...Array.from({ length: 60 }, (_, i) => `filler ${i}`),
    'last ab',
    '',
  ].join('\n');
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, doc);
    await page.evaluate(() => openFind());
    // Headless runs hide scroll bars; a transparent right border takes the same width from the
    // editor's client box, as a classic scroll bar does.
    const CONFIGS = [['default zoom', 0, false], ['zoomed in', 4, false], ['a scroll bar beside the text', 0, true]];
    for (const [label, zoomSteps, narrowed] of CONFIGS) {
      await page.evaluate(([steps, narrow]) => {
        applyZoom(0);
        for (let i = 0; i < steps; i++) applyZoom(1);
        document.getElementById('editor').style.borderRight = narrow ? '11px solid transparent' : '';
      }, [zoomSteps, narrowed]);
      for (const query of ['ab', 'b']) {
        await page.fill('#find-input', query);
        // Scroll to show the end too, so the layer's scrolling is part of the check.
        for (const scroll of [0, 1e6]) {
          await page.evaluate((top) => { document.getElementById('editor').scrollTop = top; }, scroll);
          await nextFrames(page);
          for (const { expected, seen } of await layerAlignment(page)) {
            const onScreen = seen[1] !== null;
            if (onScreen) assert.deepEqual(seen, ['editor', ...expected], `${label}, query ${query}, scroll ${scroll}`);
          }
        }
      }
      assert.ok(await page.evaluate(() => document.getElementById('editor').scrollTop > 0));
    }
  });
});

test('choosing an occurrence shows it in both panes, also deep in a long wrapped paragraph', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    // Long single-line paragraphs, as Markdown is usually written: counting line breaks alone
    // would put the occurrence far below the view.
    const paragraph = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit. '.repeat(40);
    // Blank lines at the end make the editor far longer than the preview, so the two panes'
    // proportional positions of the occurrence differ.
    const doc = Array.from({ length: 12 }, (_, i) => `## Part ${i}\n\n${paragraph}${i === 9 ? 'needle ' : ''}${paragraph}\n`).join('\n') +
      '\n'.repeat(600);
    await loadDoc(page, doc);
    await page.evaluate(() => openFind());
    await page.keyboard.type('needle');
    await page.waitForFunction(() => document.getElementById('find-count').textContent === '1 / 1');
    await nextFrames(page, 4);
    const seen = await page.evaluate(() => {
      const editor = document.getElementById('editor');
      const mark = document.querySelector('#editor-hl mark.find-hit-active').getBoundingClientRect();
      const e = editor.getBoundingClientRect();
      const hit = document.querySelector('#preview mark.find-hit-active').getBoundingClientRect();
      const box = document.getElementById('preview').getBoundingClientRect();
      return { markTop: mark.top - e.top, editorHeight: editor.clientHeight,
        hitMiddle: hit.top + hit.height / 2 - box.top, previewHeight: box.height };
    });
    assert.ok(seen.markTop > 0 && seen.markTop < seen.editorHeight - 40, `editor mark at ${seen.markTop} of ${seen.editorHeight}`);
    // The preview mark stays in the middle: scroll sync does not pull the preview away.
    assert.ok(Math.abs(seen.hitMiddle - seen.previewHeight / 2) < 30, `preview mark at ${seen.hitMiddle} of ${seen.previewHeight}`);
  });
});

test('an occurrence the preview does not show leaves the preview where it was; the others keep their own marks', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const paragraph = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit. '.repeat(20);
    const extra = { 2: '![a needle](x.png)', 14: 'a needle here', 20: '[link](needle.md)', 25: 'the last needle' };
    const doc = Array.from({ length: 30 }, (_, i) => `## Part ${i}\n\n${paragraph}${extra[i] || ''}\n`).join('\n');
    await loadDoc(page, doc);
    await nextFrames(page, 3);
    const panes = () => page.evaluate(() => {
      const box = previewScrollBox();
      const active = document.querySelector('#preview mark.find-hit-active');
      const rect = active && active.getBoundingClientRect();
      const boxRect = box.getBoundingClientRect();
      return {
        previewTop: Math.round(box.scrollTop),
        activeText: active ? active.parentNode.textContent.trim().split('. ').pop() : null,
        activeCentred: active ? Math.abs(rect.top + rect.height / 2 - boxRect.top - box.clientHeight / 2) < 30 : null,
      };
    });
    await page.evaluate(() => openFind());
    await page.keyboard.type('needle');
    await page.waitForFunction(() => document.getElementById('find-count').textContent === '1 / 4');
    await nextFrames(page, 4);
    assert.deepEqual(await panes(), { previewTop: 0, activeText: null, activeCentred: null }, 'the alt text');

    await page.keyboard.press('Enter');
    await nextFrames(page, 4);
    const second = await panes();
    assert.deepEqual({ ...second, previewTop: undefined }, { previewTop: undefined, activeText: 'a needle here', activeCentred: true });

    await page.keyboard.press('Enter');
    await nextFrames(page, 4);
    assert.deepEqual(await panes(), { previewTop: second.previewTop, activeText: null, activeCentred: null }, 'a link address');

    await page.keyboard.press('Enter');
    await nextFrames(page, 4);
    assert.deepEqual({ ...(await panes()), previewTop: undefined }, { previewTop: undefined, activeText: 'the last needle', activeCentred: true });
  });
});

test('the layer follows the editor\'s scrolling in every view mode', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    await loadDoc(page, 'ab\n'.repeat(300));
    await page.evaluate(() => openFind());
    await page.keyboard.type('ab');
    for (const mode of ['edit', 'split']) {
      await page.evaluate((m) => setMode(m), mode);
      await page.evaluate(() => { document.getElementById('editor').scrollTop = 1234; });
      await nextFrames(page);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('editor-hl').scrollTop,
        document.getElementById('editor').scrollTop]), [1234, 1234], mode);
    }
  });
});

test('in a long document the marks follow a pause in typing, while the count and Enter do not wait', async () => {
  await withPanes(session.browser, {}, async ({ page }) => {
    const line = 'the quick brown fox jumps over the lazy dog\n';
    await loadDoc(page, line.repeat(Math.ceil(120000 / line.length)));
    const n = await page.evaluate(() => document.getElementById('editor').value.split('the').length - 1);
    await page.evaluate(() => openFind());
    // Typed and read back in one go, so the pause cannot have passed in between.
    const typed = await page.evaluate(() => {
      const input = document.getElementById('find-input');
      input.value = 'the';
      input.dispatchEvent(new Event('input'));
      return [input.value, document.getElementById('find-count').textContent,
        document.querySelectorAll('#editor-hl mark').length, document.querySelectorAll('#preview mark').length];
    });
    assert.deepEqual(typed, ['the', `共 ${n} 处`, 0, 0], 'right after typing');
    let s;
    await page.waitForFunction(() => document.getElementById('find-count').textContent.startsWith('1 / '));
    s = await findState(page);
    assert.deepEqual([s.count, s.previewMarks, s.selection], [`1 / ${n}`, n, [0, 3]]);
    // The layer of a long text is marked in blocks, near the view first.
    await page.waitForFunction((count) => document.querySelectorAll('#editor-hl mark').length === count, n);

    // Enter right after a change of the query builds what is due, then moves on.
    await page.keyboard.press('Backspace');
    await page.keyboard.type('e');
    await page.keyboard.press('Enter');
    s = await findState(page);
    assert.deepEqual([s.count, s.layerMarks, s.previewMarks, s.selection], [`2 / ${n}`, n, n, [31, 34]]);

    // Emptying the query takes the marks away at once.
    assert.deepEqual(await page.evaluate(() => {
      const input = document.getElementById('find-input');
      input.value = '';
      input.dispatchEvent(new Event('input'));
      const marks = [document.querySelectorAll('#editor-hl mark').length, document.querySelectorAll('#preview mark').length];
      input.value = 'the';
      input.dispatchEvent(new Event('input'));
      flushFindMarks();
      return marks;
    }), [0, 0]);

    // After typing in the editor the layer follows with the render and the preview after a pause.
    await page.evaluate(() => {
      const editor = document.getElementById('editor');
      editor.setRangeText('the ', 0, 0, 'start');
      editor.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal((await findState(page)).count, `共 ${n + 1} 处`);
    await page.waitForFunction((count) => document.querySelectorAll('#editor-hl mark').length === count &&
      document.querySelectorAll('#preview mark.find-hit').length === count, n + 1);
  });
});
