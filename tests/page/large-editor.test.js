// The long-document editor behind `editorView`: which editor takes a document, the text it
// gives back, saving, undo, tabs, find marks, keys, the menu, the hold and the zoom on it.
// (Keys, clipboard, composition and focus in the real engine: tests/e2e/large-editor.test.js.)
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, unsavedMarks, nextFrames } = require('./harness');

const session = useBrowser();

// 106,000 characters of CR LF lines with a heading every 50 lines; it ends in a list item.
const LONG_CRLF = `${Array.from({ length: 6000 }, (_, i) => (i % 50 === 0 ? `## 第 ${i} 节` : `line ${i} 文档 text`)).join('\r\n')}\r\n- item`;
const LONG = LONG_CRLF.replace(/\r\n/g, '\n');

const openFile = async (page, path) => {
  await page.evaluate((p) => doOpenPath(p), path);
  await nextFrames(page);
};

test('a document from the threshold on goes to the long-document editor, which gives back exactly the text area\'s text', async () => {
  await session.withWorkspace({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      const look = () => ({
        large: editorView.large, area: editorEl.value.length, areaShown: getComputedStyle(editorEl).visibility === 'visible',
        view: Boolean(editorView.cm) && getComputedStyle(editorView.cm.getWrapperElement()).visibility === 'visible',
        focus: editorView.hasFocus(),
      });
      editorView.focus();
      setEditorText('x'.repeat(LARGE_EDITOR_FROM - 1), '\n');
      const below = look();
      setEditorText('x'.repeat(LARGE_EDITOR_FROM), '\n');
      const from = look();
      setEditorText('short', '\n');
      return { below, from, back: look(), text: editorView.value };
    });
    assert.deepEqual(seen.below, { large: false, area: 65535, areaShown: true, view: false, focus: true });
    assert.deepEqual(seen.from, { large: true, area: 0, areaShown: false, view: true, focus: true });
    assert.deepEqual(seen.back, { large: false, area: 5, areaShown: true, view: false, focus: true });
    assert.equal(seen.text, 'short');

    // Line breaks, NUL, separators, surrogates: the same text as the text area makes of it.
    const texts = ['a\r\nb\rc\n\n', 'nul \u0000 tab\t\u2028\u2029 end', '中文 😀 \ud800 lone\n', '\n\n\n', 'x'];
    const pairs = await page.evaluate((list) => list.map((text) => {
      const area = document.createElement('textarea');
      area.value = text;
      editorView.largeFrom = 1;
      setEditorText(text, '\n');
      const pair = [editorView.large, editorView.value === area.value, editorView.value.length];
      editorView.largeFrom = LARGE_EDITOR_FROM;
      return pair;
    }), texts);
    assert.deepEqual(pairs.map((p) => p.slice(0, 2)), texts.map(() => [true, true]));
  });
});

test('the long-document editor\'s text follows every kind of edit exactly as its lines joined', async () => {
  await session.withWorkspace({}, async ({ page }) => {
    const wrong = await page.evaluate((text) => {
      setEditorText(text, '\n');
      const cm = editorView.cm;
      const at = (line, ch) => ({ line, ch });
      const edits = [
        ['a letter typed', () => cm.replaceRange('x', at(3, 2))],
        ['a line break typed', () => cm.replaceRange('\n', at(10, 0))],
        ['lines joined', () => cm.replaceRange('', at(20, 4), at(23, 1))],
        ['lines pasted over a selection', () => { cm.setSelection(at(30, 1), at(31, 3)); cm.replaceSelection('p\nq\n\nr'); }],
        ['two changes in one operation', () => cm.operation(() => { cm.replaceRange('A', at(50, 0)); cm.replaceRange('B\nC', at(5, 1)); })],
        ['two selections typed into', () => { cm.setSelections([{ anchor: at(7, 0) }, { anchor: at(2, 1) }]); cm.replaceSelection('y'); }],
        ['undo of both', () => { cm.undo(); cm.undo(); }],
        ['a CR LF pasted', () => cm.replaceRange('u\r\nv', at(0, 0))],
        ['the first line removed', () => cm.replaceRange('', at(0, 0), at(1, 0))],
        ['the end removed', () => cm.replaceRange('', at(cm.lastLine() - 2, 0), at(cm.lastLine(), 3))],
        ['everything replaced', () => cm.setValue('new\ntext')],
      ];
      const out = [];
      for (const [what, edit] of edits) {
        editorView.value.indexOf('x'); // read, so that the edit meets the text joined
        edit();
        if (editorView.value !== cm.getValue()) out.push(what);
      }
      return out;
    }, LONG);
    assert.deepEqual(wrong, []);
  });
});

test('a long CR LF file: typing marks it unsaved, undo back to the saved text clears the marks, a save writes CR LF', async () => {
  await session.withWorkspace({ host: { files: { '/d/long.md': LONG_CRLF } } }, async ({ page, host }) => {
    await openFile(page, '/d/long.md');
    assert.deepEqual(await page.evaluate(() => [editorView.large, editorView.value === editorView.cm.getValue(), editorView.value.length]),
      [true, true, LONG.length]);
    await page.evaluate(() => { editorView.focus(); editorView.setSelectionRange(editorView.value.length, editorView.value.length); });
    await page.keyboard.type('一二');
    await nextFrames(page);
    assert.deepEqual(await unsavedMarks(page), { badge: true, tab: true, title: true });
    // Each key typed is its own input: the toolbar's undo takes back what the engine joins.
    await page.evaluate(() => runEditorCommand('undo'));
    await nextFrames(page);
    assert.deepEqual(await page.evaluate(() => [editorView.value.endsWith('- item'), state.dirty]), [true, false]);
    await page.evaluate(() => runEditorCommand('redo'));
    await page.evaluate(() => doSave(false));
    assert.equal(await host.readFile('/d/long.md'), `${LONG_CRLF}一二`);
    assert.deepEqual(await unsavedMarks(page), { badge: false, tab: false, title: false });

    // A change that keeps the length still counts, and the caret label follows the view.
    await page.evaluate(() => editorView.setSelectionRange(editorView.value.length - 1, editorView.value.length));
    await page.keyboard.type('三');
    const lines = LONG.split('\n').length;
    assert.deepEqual(await page.evaluate(() => [state.dirty, document.getElementById('st-cursor').textContent]),
      [true, `第 ${lines} 行, 第 9 列`]);
    await page.evaluate(() => runEditorCommand('undo'));
    assert.equal(await page.evaluate(() => state.dirty), false);
  });
});

test('a long document opened at its top: the preview\'s first screen comes with the first frame, the rest after it', async () => {
  await session.withWorkspace({ host: { files: { '/d/long.md': LONG_CRLF } } }, async ({ page }) => {
    const blocks = await page.evaluate(async () => {
      await doOpenPath('/d/long.md');
      const first = previewEl.childElementCount;
      await firstScreenReleased();
      await previewSettled();
      return [editorView.large, first, previewEl.childElementCount];
    });
    assert.equal(blocks[0], true);
    assert.ok(blocks[1] > 0 && blocks[1] < blocks[2] / 10, `${blocks[1]} of ${blocks[2]} blocks first`);
  });
});

test('a long file opened is built into the long-document editor in parts after its first frame; a save, an edit, undo or another tab meanwhile act on the whole text', async () => {
  const files = Object.fromEntries(['/d/a.md', '/d/b.md', '/d/c.md', '/d/d.md', '/d/e.md'].map((p) => [p, LONG_CRLF]));
  files['/d/short.md'] = 'short';
  await session.withWorkspace({ host: { files } }, async ({ page, host }) => {
    // The view made while a text is held (start-up makes it a second after the page loads): the text
    // stays held, also past the view's first report of its size, until the view takes it whole.
    const kept = await page.evaluate(async () => {
      if (editorView.made) editorView.made.getWrapperElement().parentNode.remove();
      editorView.made = null;
      holdFirstScreen(true);
      setEditorText('line of text\n'.repeat(8000), '\n');
      firstScreen.hold = null; // no hand-over after the frame
      editorView.prepare();
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
      const held = editorView.pending !== null;
      releaseFirstScreen();
      return [held, editorView.cm.getValue() === editorView.value, editorView.value.length];
    });
    assert.deepEqual(kept, [true, true, 13 * 8000]);

    // Parts of a few dozen lines, one per task.
    await page.evaluate(() => {
      editorView.partChars = 1000;
      editorView.partMs = 0;
    });
    // Opens `path` and lets a few parts be built: the stand-in is still there, the view holds part of the text.
    const openMidway = (path) => page.evaluate(async (p) => {
      await doOpenPath(p);
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
      const b = editorView.building;
      return firstScreenHeld() && editorView.pending !== null && b !== null && b.at > 1000 && b.at < b.text.length;
    }, path);
    const look = () => page.evaluate(() => ({
      held: firstScreenHeld(), whole: editorView.cm.getValue() === editorView.value,
      value: editorView.value, history: editorView.cm.historySize(), dirty: state.dirty,
    }));

    assert.equal(await openMidway('/d/a.md'), true);
    const tasks = await page.evaluate(async () => {
      let n = 0;
      while (firstScreenHeld()) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        n++;
      }
      return n;
    });
    assert.ok(tasks > 20, `built in ${tasks} more tasks`);
    assert.deepEqual(await look(), { held: false, whole: true, value: LONG, history: { undo: 0, redo: 0 }, dirty: false });

    // [what, done during the parts, the text after it]
    const cases = [
      ['a save', () => doSave(false), LONG],
      ['undo', () => runEditorCommand('undo'), LONG],
      ['text put in at the caret', () => editorView.insertText('X'), `X${LONG}`],
      ['another tab and back', async () => {
        await doOpenPath('/d/short.md');
        await doOpenPath('/d/d.md');
      }, LONG],
    ];
    const paths = ['/d/b.md', '/d/c.md', '/d/d.md', '/d/e.md'];
    for (const [i, [what, during, after]] of cases.entries()) {
      assert.equal(await openMidway(paths[i]), true, what);
      await page.evaluate(during);
      await page.evaluate(() => firstScreenReleased());
      const seen = await look();
      assert.deepEqual({ ...seen, value: seen.value === after }, { held: false, whole: true, value: true,
        history: { undo: after === LONG ? 0 : 1, redo: 0 }, dirty: after !== LONG }, what);
      if (after !== LONG) {
        await page.evaluate(() => runEditorCommand('undo'));
        assert.deepEqual(await page.evaluate(() => [editorView.value === editorView.cm.getValue(), state.dirty]), [true, false], what);
      }
    }
    assert.equal(await host.readFile('/d/b.md'), LONG_CRLF);
  });
});

test('switching tabs between a long and a short document keeps the long one\'s caret and scroll', async () => {
  await session.withWorkspace({ host: { files: { '/d/long.md': LONG_CRLF, '/d/short.md': 'short' } } }, async ({ page }) => {
    await openFile(page, '/d/long.md');
    await page.evaluate(() => {
      editorView.focus();
      editorView.setSelectionRange(50000, 50010, 'backward');
      editorView.scrollTop = 40000;
    });
    await openFile(page, '/d/short.md');
    assert.deepEqual(await page.evaluate(() => [editorView.large, editorEl.value]), [false, 'short']);
    await page.evaluate(() => activateTab(state.tabs[0]));
    await nextFrames(page);
    const back = await page.evaluate(() => [editorView.large, editorView.selectionStart, editorView.selectionEnd, Math.round(editorView.scrollTop)]);
    assert.deepEqual(back, [true, 50000, 50000, 40000]);
  });
});

test('find on the long-document editor marks the occurrences it draws, Enter brings the chosen one into view, Escape clears', async () => {
  await session.withWorkspace({ host: { files: { '/d/long.md': LONG_CRLF } } }, async ({ page }) => {
    await openFile(page, '/d/long.md');
    await page.evaluate(() => openFind());
    await page.fill('#find-input', '第 2950 节');
    await page.press('#find-input', 'Enter');
    await nextFrames(page);
    const marks = () => page.evaluate(() => {
      const box = editorView.cm.getScrollerElement().getBoundingClientRect();
      const inView = (el) => { const r = el.getBoundingClientRect(); return r.top >= box.top && r.bottom <= box.bottom; };
      const active = document.querySelector('.editor-large .find-hit-active');
      return {
        count: document.getElementById('find-count').textContent,
        hits: [...document.querySelectorAll('.editor-large .cm-find-hit')].map((m) => m.textContent),
        active: active ? [active.textContent, inView(active)] : null,
        selected: editorView.value.slice(editorView.selectionStart, editorView.selectionEnd),
      };
    });
    assert.deepEqual(await marks(), { count: '1 / 1', hits: ['第 2950 节'], active: ['第 2950 节', true], selected: '第 2950 节' });

    // A query found on almost every line: the view draws marks on the lines it shows, not on all 5,880.
    await page.fill('#find-input', 'TEXT');
    await page.waitForFunction(() => document.querySelectorAll('.editor-large .cm-find-hit').length > 10);
    const many = await marks();
    assert.deepEqual([many.count, many.active, many.selected], ['1 / 5880', ['text', true], 'text']);
    assert.ok(many.hits.length < 400 && many.hits.every((h) => h === 'text'), `${many.hits.length} marks drawn`);
    await page.press('#find-input', 'Escape');
    assert.deepEqual(await marks(), { count: '', hits: [], active: null, selected: 'text' });
    assert.equal(await page.evaluate(() => editorView.hasFocus()), true);
  });
});

test('the long-document editor wraps its lines anew for a narrower pane and after read mode hid it, and fills a new height', async () => {
  await session.withWorkspace({}, async ({ page }) => {
    const firstLineHeight = () => page.evaluate(async () => {
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const cm = editorView.cm;
      return [cm.heightAtLine(1, 'local') - cm.heightAtLine(0, 'local'), document.querySelectorAll('.editor-large .CodeMirror-line').length];
    });
    await page.evaluate((text) => { setMode('split'); setEditorText(text, '\n'); }, `${'word '.repeat(3000)}\n${LONG}`);
    const [wide, lines] = await firstLineHeight();
    assert.ok(lines > 1, `${lines} lines drawn`);
    await page.evaluate(() => { document.getElementById('editor-pane').style.flex = '0 0 300px'; });
    const [narrow] = await firstLineHeight();
    assert.ok(narrow > wide * 1.5, `${wide} px wide, ${narrow} px narrow`);
    await page.evaluate(() => { setMode('read'); document.getElementById('editor-pane').style.flex = ''; });
    await firstLineHeight();
    await page.evaluate(() => setMode('split'));
    assert.deepEqual(await firstLineHeight(), [wide, lines]);

    // A new height alone (the find bar, a shorter window): the same lines at the top, drawn down to the new bottom.
    const view = () => page.evaluate(async () => {
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const cm = editorView.cm;
      const scroller = cm.getScrollerElement().getBoundingClientRect();
      const drawn = [...document.querySelectorAll('.editor-large .CodeMirror-line')].pop().getBoundingClientRect();
      return { top: cm.lineAtHeight(scroller.top + 1, 'window'), height: scroller.height, filled: drawn.bottom >= scroller.bottom };
    });
    await page.evaluate(() => { document.getElementById('workspace').style.flex = '0 0 40px'; });
    await page.evaluate(() => { editorView.cm.scrollTo(null, editorView.cm.heightAtLine(2000, 'local')); });
    const short = await view();
    await page.evaluate(() => { document.getElementById('workspace').style.flex = ''; });
    const tall = await view();
    assert.ok(tall.height > short.height + 400 && tall.filled && tall.top === short.top, JSON.stringify([short, tall]));
  });
});

test('Tab, list continuation, the editor menu, the hold of another window and the zoom on the long-document editor', async () => {
  await session.withWorkspace({ host: { files: { '/d/long.md': LONG_CRLF } } }, async ({ page }) => {
    await openFile(page, '/d/long.md');
    await page.evaluate(() => { editorView.focus(); editorView.setSelectionRange(editorView.value.length, editorView.value.length); });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => editorView.value.slice(-11)), '- item\n-   ');

    // The menu of the editor: cut and copy only with a selection.
    const menu = async () => {
      const r = await page.evaluate(() => editorView.getBoundingClientRect().toJSON());
      await page.mouse.click(r.left + 100, r.top + 100, { button: 'right' });
      return page.evaluate(() => [isMenuShown(), [...document.querySelectorAll('#ctxmenu .ctx-item')]
        .filter((i) => ['剪切', '复制'].includes(i.querySelector('.ctx-label').textContent)).map((i) => i.classList.contains('disabled'))]);
    };
    await page.evaluate(() => editorView.setSelectionRange(5, 5));
    assert.deepEqual(await menu(), [true, [true, true]]);
    await page.evaluate(() => { hideMenu(); editorView.setSelectionRange(0, 5); });
    assert.deepEqual(await menu(), [true, [false, false]]);
    await page.evaluate(() => hideMenu());

    // Held while its documents go to another window: nothing typed lands.
    await page.evaluate(() => { holdForOtherWindow(); editorView.focus(); editorView.setSelectionRange(0, 0); });
    await page.keyboard.type('held');
    await page.evaluate(() => insertEditorText('also held'));
    assert.equal(await page.evaluate(() => editorView.value.startsWith('## 第 0 节')), true);
    await page.evaluate(() => releaseForOtherWindow());

    // The text metrics are the text area's, zoomed or not: no metric of a drawn line differs.
    const lineHeight = () => page.evaluate(() => editorView.cm.defaultTextHeight());
    const differentMetrics = () => page.evaluate(() => {
      const area = getComputedStyle(editorEl);
      const line = getComputedStyle(document.querySelector('.editor-large .CodeMirror-line'));
      return ['font-family', 'font-size', 'font-weight', 'line-height', 'letter-spacing', 'font-kerning', 'text-rendering',
        'font-variant-ligatures', 'font-feature-settings', 'white-space', 'overflow-wrap']
        .filter((name) => area.getPropertyValue(name) !== line.getPropertyValue(name));
    });
    assert.deepEqual(await differentMetrics(), []);
    const before = await lineHeight();
    await page.evaluate(() => applyZoom(1));
    assert.ok(await lineHeight() > before);
    assert.deepEqual(await differentMetrics(), []);
    await page.evaluate(() => applyZoom(0));
    assert.equal(await lineHeight(), before);
  });
});

test('the copy standing in for the long-document editor puts each character where the view draws it, and a look at more than its top puts the text in at once', async () => {
  // A first line that wraps several times, CJK and tabs among the lines below.
  const text = `${'wrapping words 文档 '.repeat(60)}\n\tx\n${LONG}`;
  await session.withWorkspace({ host: { files: { '/d/long.md': text } } }, async ({ page }) => {
    await openFile(page, '/d/long.md');
    const offsets = [0, 17, 300, 601, 1021, 1200, 1210];
    const places = await page.evaluate((list) => {
      showFirstScreenCopy(editorView.value);
      const copy = document.getElementById('editor-first-screen').firstChild;
      const range = document.createRange();
      const seen = list.map((at) => {
        range.setStart(copy, at);
        range.setEnd(copy, at + 1);
        // The left quarter of the character in the copy: a click there puts the caret before it.
        const r = range.getClientRects()[0];
        const pos = editorView.cm.coordsChar({ left: r.left + r.width / 4, top: r.top + r.height / 2 }, 'window');
        return editorView.cm.indexFromPos(pos);
      });
      releaseFirstScreen();
      return seen;
    }, offsets);
    assert.deepEqual(places, offsets);

    // Held by its copy, the text is the editor's value already; a selection, a scroll or the
    // editor's box needs the view, which takes the text there and then.
    const held = await page.evaluate(() => {
      holdFirstScreen(true);
      // Its line breaks as the view gives them back.
      setEditorText(`${editorView.value}\r\ntail\rend`, '\n');
      const before = [firstScreenHeld(), editorView.pending !== null, editorView.value.endsWith('\ntail\nend'), editorView.selectionStart];
      editorView.setSelectionRange(3, 8);
      return { before, after: [editorView.pending, editorView.value === editorView.cm.getValue(), editorView.value.endsWith('\ntail\nend'),
        editorView.selectionStart, editorView.selectionEnd] };
    });
    assert.deepEqual(held, { before: [true, true, true, 0], after: [null, true, true, 3, 8] });

    // A shorter text held right after it goes to the text area; the long one is never put in.
    const shorter = await page.evaluate(() => {
      holdFirstScreen(true);
      setEditorText(`${editorView.value}again`, '\n');
      holdFirstScreen(true);
      setEditorText('y'.repeat(30000), '\n');
      releaseFirstScreen();
      return [editorView.large, editorView.pending, editorEl.value.length, editorView.cm.getValue().endsWith('again'),
        getComputedStyle(editorEl).visibility, getComputedStyle(editorView.cm.getWrapperElement()).visibility];
    });
    assert.deepEqual(shorter, [false, null, 30000, false, 'visible', 'hidden']);
  });
});

// Just below the threshold in CR LF lines, long wrapped ones among them, with a lone CR kept as
// the text area keeps it.
const GROWING = (() => {
  const lines = Array.from({ length: 1200 }, (_, i) => (i % 10 ? `line ${i} 文档` : `${i} ${'word '.repeat(80)}`));
  const head = `${lines.join('\n')}\nlone\rcr\n`;
  return `${head}${'y'.repeat(65536 - 20 - head.length)}`.replace(/\n/g, '\r\n');
})();

test('an edit that takes a short document to the threshold moves it to the long-document editor with that edit as its undo step', async () => {
  await session.withWorkspace({ host: { files: { '/d/grow.md': GROWING, '/d/other.md': 'other' } } }, async ({ page, host }) => {
    await openFile(page, '/d/grow.md');
    const view = () => page.evaluate(() => ({
      large: editorView.large, area: editorEl.value.length, selection: [editorView.selectionStart, editorView.selectionEnd],
      focus: editorView.hasFocus(), dirty: state.dirty,
    }));
    const text = () => page.evaluate(() => editorView.value);
    const start = await text();
    assert.equal(start.length, 65536 - 20);
    // Where a short line starts, far down.
    const at = start.indexOf('line 801 ');
    // The view made, as it is a second after start-up; the caret 200 px below the top of the view.
    await page.evaluate(() => editorView.prepare());
    await nextFrames(page);
    await page.evaluate((p) => {
      editorView.focus();
      editorView.setSelectionRange(p, p + 5);
      editorEl.scrollTop = editorLineTop(p, 0) - 200;
    }, at);
    await nextFrames(page);
    // Short of the threshold the text area keeps it.
    await page.keyboard.type('1234');
    assert.equal((await view()).large, false);
    const caretY = await page.evaluate((p) => editorLineTop(p + 4, 0) - editorEl.scrollTop, at);
    // A paste over the selection (here as the engine inserts it) takes it over: one input moves it.
    const pasted = '粘贴\n的文字'.repeat(4);
    await page.keyboard.insertText(pasted);
    const moved = `${start.slice(0, at)}1234${pasted}${start.slice(at + 5)}`;
    assert.deepEqual(await view(), { large: true, area: 0, selection: Array(2).fill(at + 4 + pasted.length), focus: true, dirty: true });
    assert.equal(await text(), moved);
    // The view shows the same lines: the caret is four lines further down, after the pasted ones,
    // within a line (the two editors' line heights differ in their last digits, here over 800
    // lines). Keys go on where it is.
    const [y, lineHeight] = await page.evaluate(() => [
      editorView.cm.cursorCoords(null, 'local').top - editorView.scrollTop - parseFloat(getComputedStyle(editorEl).paddingTop),
      editorLineHeight(),
    ]);
    assert.ok(Math.abs(y - (caretY + 4 * lineHeight)) < lineHeight, `caret ${y} px below the top, was ${caretY} px before four lines`);
    await page.keyboard.type('z');
    assert.equal(await text(), `${start.slice(0, at)}1234${pasted}z${start.slice(at + 5)}`);

    // Undo takes back the key, then the paste with its selection as it was; the document stays in
    // the long-document editor below the threshold; redo brings the paste back.
    await page.evaluate(() => runEditorCommand('undo'));
    await page.evaluate(() => runEditorCommand('undo'));
    assert.equal(await text(), `${start.slice(0, at)}1234${start.slice(at + 5)}`);
    assert.deepEqual((await view()).selection, [at + 4, at + 4]);
    await page.evaluate(() => runEditorCommand('undo'));
    assert.equal((await view()).large, true);
    await page.evaluate(() => runEditorCommand('redo'));
    assert.equal(await text(), moved);
    await page.evaluate(() => doSave(false));
    assert.equal(await host.readFile('/d/grow.md'), moved.replace(/\n/g, '\r\n'));
    assert.equal((await view()).dirty, false);

    // Loaded again below the threshold, it goes back to the text area.
    await page.evaluate((n) => editorView.setSelectionRange(0, n), moved.length - 65000);
    await page.keyboard.press('Delete');
    assert.equal((await view()).large, true);
    await openFile(page, '/d/other.md');
    await page.evaluate(() => restoreTab(state.tabs[0]));
    await nextFrames(page);
    assert.equal((await view()).large, false);
  });
});

test('a composition that reaches the threshold moves only once it is committed', async () => {
  await session.withWorkspace({}, async ({ page }) => {
    const start = 'x'.repeat(65535);
    await page.evaluate((text) => {
      setEditorText(text, '\n');
      editorView.focus();
      editorView.setSelectionRange(100, 100);
    }, start);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: '中', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: '中文', selectionStart: 2, selectionEnd: 2 });
    assert.deepEqual(await page.evaluate(() => [editorView.large, editorView.composing, editorEl.value.length]), [false, true, 65537]);
    await cdp.send('Input.insertText', { text: '中文' });
    const moved = `${start.slice(0, 100)}中文${start.slice(100)}`;
    assert.deepEqual(await page.evaluate(() => [editorView.large, editorView.value, editorView.selectionStart, editorView.hasFocus()]),
      [true, moved, 102, true]);
    await page.evaluate(() => runEditorCommand('undo'));
    assert.equal(await page.evaluate(() => editorView.value), start);
  });
});

test('a paste from the menu that moves a document with the find bar open takes its marks along at once', async () => {
  await session.withWorkspace({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      setEditorText(`${'x'.repeat(65000)} needle`, '\n');
      openFind();
      const input = document.getElementById('find-input');
      input.value = 'needle';
      input.dispatchEvent(new Event('input'));
      flushFindMarks();
      const before = document.querySelectorAll('#editor-hl mark').length;
      editorView.setSelectionRange(0, 0);
      insertEditorText('needle '.repeat(100));
      editorView.cm.refresh();
      return [before, editorView.large, document.querySelectorAll('#editor-hl mark').length,
        document.querySelectorAll('.editor-large .cm-find-hit').length > 0, document.getElementById('find-count').textContent];
    });
    assert.deepEqual(seen, [1, true, 0, true, '共 101 处']);
  });
});
