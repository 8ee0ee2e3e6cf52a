// The editor workspace's document: the unsaved marks, the live preview and its
// render timing, the status bar, loading a text, and the page's guards against
// the web engine (reload keys, its context menu, file drops into the text).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, typeInEditor, unsavedMarks, nextFrames, settle } = require('./harness');
const { programVersion } = require('../program-version.js');

const session = useBrowser();

const withWorkspace = session.withWorkspace;

const CLEAN = { badge: false, tab: false, title: false };
const UNSAVED = { badge: true, tab: true, title: true };

test('typing marks the document unsaved everywhere, and typing or undoing back clears every mark', async () => {
  await withWorkspace({ host: { files: { '/d/a.md': '# A\n' } } }, async ({ page, host }) => {
    await page.evaluate(() => doOpenPath('/d/a.md'));
    await page.waitForFunction(() => state.path === '/d/a.md');
    await nextFrames(page);
    assert.deepEqual(await unsavedMarks(page), CLEAN);

    await page.evaluate(() => editorEl.setSelectionRange(editorEl.value.length, editorEl.value.length));
    await typeInEditor(page, 'x');
    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    assert.equal(await host.title(), '● a.md — Norvane Markdown');
    await page.keyboard.press('Backspace');
    assert.deepEqual(await unsavedMarks(page), CLEAN);
    assert.equal(await host.title(), 'a.md — Norvane Markdown');

    await typeInEditor(page, 'y');
    assert.deepEqual(await unsavedMarks(page), UNSAVED);
    await page.keyboard.press('Control+z');
    await settle(page);
    assert.equal(await page.evaluate(() => editorEl.value), '# A\n');
    assert.deepEqual(await unsavedMarks(page), CLEAN);
  });
});

test('a burst of keystrokes renders once, 80 ms after the last, and a keystroke never waits for it', async () => {
  await withWorkspace({}, async ({ page }) => {
    await page.evaluate(() => {
      window.__renders = [];
      window.__inputs = [];
      editorEl.addEventListener('input', () => window.__inputs.push(performance.now()));
      new MutationObserver(() => window.__renders.push([performance.now(), previewEl.innerHTML]))
        .observe(previewEl, { childList: true });
    });
    // Keystrokes 20 ms apart, timed inside the page so the test's own latency cannot stretch them.
    await page.evaluate(async () => {
      for (const ch of '# 标题') {
        editorEl.setRangeText(ch, editorEl.value.length, editorEl.value.length, 'end');
        editorEl.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: ch }));
        await new Promise((r) => setTimeout(r, 20));
      }
    });
    await page.waitForFunction(() => window.__renders.length > 0);
    await settle(page, 200);
    const { renders, inputs } = await page.evaluate(() => ({ renders: window.__renders, inputs: window.__inputs }));
    assert.equal(renders.length, 1, 'one render for the whole burst');
    assert.match(renders[0][1], /<h1[^>]*>标题<\/h1>/);
    const delay = renders[0][0] - inputs.at(-1);
    assert.ok(delay >= 79 && delay < 1000, `rendered ${delay.toFixed(1)} ms after the last keystroke`);
    // The counts follow the render.
    assert.deepEqual(await page.evaluate(() => [stWords.textContent, stChars.textContent]), ['2 字', '4 字符']);
  });
});

test('the caret label counts lines and UTF-16 columns; the counts group thousands as the locale does', async () => {
  const CASES = [
    // [text, caret, label]
    ['😀x', 2, '第 1 行, 第 3 列'],
    ['ab\ncd\n', 4, '第 2 行, 第 2 列'],
    ['\n\n', 0, '第 1 行, 第 1 列'],
    ['\n\n', 2, '第 3 行, 第 1 列'],
  ];
  await withWorkspace({}, async ({ page }) => {
    for (const [text, caret, label] of CASES) {
      const shown = await page.evaluate(([t, c]) => {
        setEditorText(t, '\n');
        editorEl.setSelectionRange(c, c);
        editorEl.dispatchEvent(new Event('select'));
        return stCursor.textContent;
      }, [text, caret]);
      assert.equal(shown, label, JSON.stringify(text));
    }
    const counts = await page.evaluate(() => {
      setEditorText('字'.repeat(12345), '\n');
      return [stWords.textContent, stChars.textContent, new Intl.NumberFormat().format(12345)];
    });
    assert.deepEqual(counts.slice(0, 2), [`${counts[2]} 字`, `${counts[2]} 字符`]);
    assert.notEqual(counts[2], '12345', 'the locale groups thousands');
  });
});

test('loading a text makes it the clean baseline, keeps its ending and puts both panes at the top', async () => {
  await withWorkspace({}, async ({ page }) => {
    const seen = await page.evaluate(async () => {
      setEditorText('# t\n' + 'line\n'.repeat(400), '\n');
      editorEl.scrollTop = 500;
      previewEl.scrollTop = 500;
      const scrolled = [editorEl.scrollTop > 0, previewEl.scrollTop > 0];
      setEditorText('# 新\n' + '行\n'.repeat(400), '\r\n');
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return {
        scrolled, top: [editorEl.scrollTop, previewEl.scrollTop],
        eol: state.eol, lastSaved: state.lastSaved === editorEl.value, dirty: state.dirty,
        preview: previewEl.querySelector('h1').textContent,
      };
    });
    assert.deepEqual(seen, { scrolled: [true, true], top: [0, 0], eol: '\r\n', lastSaved: true, dirty: false, preview: '新' });
    assert.equal(await page.evaluate(() => { setEditorText('x'); return state.eol; }), '\n');
  });
});

test('a renderer failure shows its message in place of the preview, and the counts still follow', async () => {
  await withWorkspace({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      const broken = () => { throw new Error('坏了 <b>&'); };
      MD = Object.assign({}, MD, { render: broken, renderBlocks: broken });
      setEditorText('abc def', '\n');
      const p = previewEl.querySelector('p');
      return { html: previewEl.innerHTML, text: p.textContent, colour: getComputedStyle(p).color, words: stWords.textContent };
    });
    assert.equal(seen.text, '渲染出错：坏了 <b>&');
    assert.equal(seen.colour, 'rgb(209, 67, 67)');
    assert.doesNotMatch(seen.html, /<b>/);
    assert.equal(seen.words, '2 字');
  });
});

test('the status bar names the document or "未命名", with the path or a hint as its tooltip', async () => {
  await withWorkspace({ host: { files: { 'C:\\文档\\笔记.md': 'x' } } }, async ({ page }) => {
    const label = () => page.evaluate(() => [stFile.textContent, stFile.title, stDirty.textContent]);
    assert.deepEqual(await label(), ['未命名', '尚未保存到磁盘', '未保存']);
    await page.evaluate(() => doOpenPath('C:\\文档\\笔记.md'));
    await page.waitForFunction(() => state.name === '笔记.md');
    assert.deepEqual(await label(), ['笔记.md', 'C:\\文档\\笔记.md', '未保存']);
    const items = await page.evaluate(() => document.querySelector('.st-right').innerText.replace(/\s+/g, ' '));
    assert.equal(items, `1 字 | 1 字符 | 第 1 行, 第 1 列 | UTF-8 | v${programVersion()} | 检查更新`);
  });
});

test('reload keys and the engine\'s own context menu are refused everywhere; file drags never reach the text', async () => {
  await withWorkspace({}, async ({ page }) => {
    const keys = await page.evaluate(() => {
      const targets = [document.body, editorEl, document.getElementById('btn-save')];
      const combos = [
        { key: 'F5', code: 'F5' }, { key: 'r', code: 'KeyR', ctrlKey: true },
        { key: 'R', code: 'KeyR', ctrlKey: true, shiftKey: true }, { key: 'r', code: 'KeyR', metaKey: true },
      ];
      const refused = [];
      for (const target of targets) {
        for (const combo of combos) {
          const e = new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, combo));
          target.dispatchEvent(e);
          refused.push(e.defaultPrevented);
        }
      }
      const plain = new KeyboardEvent('keydown', { key: 'r', code: 'KeyR', bubbles: true, cancelable: true });
      editorEl.dispatchEvent(plain);
      return { refused, plainR: plain.defaultPrevented };
    });
    assert.ok(keys.refused.every(Boolean), JSON.stringify(keys.refused));
    assert.equal(keys.plainR, false);

    const menus = await page.evaluate(() => ['.toolbar', '#tabbar', '.statusbar', '#editor', '#preview', '#outline', 'body']
      .map((sel) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 });
        document.querySelector(sel).dispatchEvent(e);
        return [sel, e.defaultPrevented];
      }));
    assert.deepEqual(menus.filter(([, prevented]) => !prevented), []);

    const drags = await page.evaluate(() => {
      const fire = (type, data) => {
        const e = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data });
        editorEl.dispatchEvent(e);
        return e.defaultPrevented;
      };
      const file = new DataTransfer();
      file.items.add(new File(['x'], 'a.md'));
      const words = new DataTransfer();
      words.setData('text/plain', 'moved words');
      return { file: [fire('dragover', file), fire('drop', file)], text: [fire('dragover', words), fire('drop', words)] };
    });
    assert.deepEqual(drags, { file: [true, true], text: [false, false] });
  });
});

test('the preview\'s typography follows the theme', async () => {
  await withWorkspace({}, async ({ page }) => {
    const look = async (theme) => page.evaluate((t) => {
      document.documentElement.dataset.theme = t;
      setEditorText('# H\n\n`c` [l](https://x.y)\n\n```js\nx\n```\n\n- [x] done\n\n| a |\n|---|\n| 1 |\n| 2 |\n\n> q', '\n');
      const css = (sel) => getComputedStyle(previewEl.querySelector(sel));
      const colour = (name) => { const i = document.createElement('i'); i.style.color = `var(${name})`; document.body.append(i); const c = getComputedStyle(i).color; i.remove(); return c; };
      return {
        code: css('p code').color, block: css('.code-wrap').backgroundColor, blockBg: colour('--code-block-bg').replace('rgb', ''),
        link: css('a').color, accent: colour('--accent'), h1Border: css('h1').borderBottomStyle,
        task: css('li.task-item').listStyleType, lang: css('.code-lang').textTransform,
        quote: css('blockquote').borderLeftColor, quoteBar: colour('--quote-bar'),
        article: [getComputedStyle(previewEl).maxWidth, getComputedStyle(previewEl).overflowY],
      };
    }, theme);
    const light = await look('light');
    const dark = await look('dark');
    assert.equal(light.code, 'rgb(181, 68, 110)');
    assert.equal(dark.code, 'rgb(240, 161, 192)');
    for (const l of [light, dark]) {
      assert.equal(l.link, l.accent);
      assert.equal(l.quote, l.quoteBar);
      assert.equal(l.block, `rgb${l.blockBg}`);
      assert.deepEqual([l.h1Border, l.task, l.lang], ['solid', 'none', 'uppercase']);
      assert.deepEqual(l.article, ['900px', 'auto']);
    }
    assert.notEqual(light.block, dark.block);
  });
});

test('after any edit the preview is exactly the rendered text, and blocks the edit did not touch stay in place', async () => {
  const { makeLongDocument } = require('../../bench/render-long-document.js');
  const doc = makeLongDocument(12 * 1024);
  await withWorkspace({}, async ({ page }) => {
    const outcome = await page.evaluate((text) => {
      setEditorText(text, '\n');
      let seed = 7;
      const rand = (n) => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed % n; };
      const PIECES = ['x', '\n', '\n\n', '# 新标题\n', '- 项\n', '```\n', '> ', '|', '| a | b |\n|---|---|\n| 1 | 2 |\n', '<b>&', '**', '1. '];
      const mismatches = [];
      for (let step = 0; step < 150; step++) {
        const v = editorEl.value;
        const at = rand(v.length + 1);
        if (rand(3) === 0) {
          editorEl.value = v.slice(0, at) + v.slice(Math.min(v.length, at + 1 + rand(40)));
        } else {
          editorEl.value = v.slice(0, at) + PIECES[rand(PIECES.length)] + v.slice(at);
        }
        renderNow();
        if (previewEl.innerHTML !== MD.render(editorEl.value)) mismatches.push(step);
      }
      // A keystroke in the first paragraph leaves the last block's element as it was.
      setEditorText('first\n\n' + '## 段\n\n正文\n\n'.repeat(50) + 'last', '\n');
      const lastBlock = previewEl.lastElementChild;
      const heading = previewEl.querySelectorAll('h2')[10];
      editorEl.value = 'first!\n\n' + editorEl.value.slice(7);
      renderNow();
      const keptAfterType = previewEl.lastElementChild === lastBlock;
      // A new line moves the headings below it: they are renumbered, not rebuilt.
      editorEl.value = 'first!\n\n\n' + editorEl.value.slice(8);
      renderNow();
      return {
        mismatches, keptAfterType,
        keptAfterLine: previewEl.querySelectorAll('h2')[10] === heading,
        renumbered: heading.getAttribute('data-line'),
        exact: previewEl.innerHTML === MD.render(editorEl.value),
      };
    }, doc);
    assert.deepEqual(outcome.mismatches, []);
    assert.equal(outcome.keptAfterType, true);
    assert.equal(outcome.keptAfterLine, true);
    assert.equal(outcome.renumbered, String(3 + 10 * 4));
    assert.equal(outcome.exact, true);
  });
});
