// Start-up: the first document, the stored settings read back across reloads, and page commands that arrive while the page starts.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage } = require('./harness');

const session = useBrowser();

// Besides uncaught errors, start-up must report nothing to the console: it reports a
// component that failed to start there and goes on.
async function withPage(options, fn, { consoleErrors = [] } = {}) {
  const logged = [];
  const beforeLoad = async (page, context) => {
    page.on('console', (m) => { if (m.type() === 'error') logged.push(m.text()); });
    if (options.beforeLoad) await options.beforeLoad(page, context);
  };
  const opened = await openPage(session.browser, { ...options, beforeLoad });
  try {
    await fn(opened);
    assert.deepEqual(opened.errors, []);
    assert.deepEqual(logged.filter((text) => !consoleErrors.some((expected) => text.includes(expected))), []);
  } finally {
    await opened.context.close();
  }
}

// Holds back the answer of `api.getOpenMode` until the test calls `window.__releaseOpenMode(answer)`,
// or rejects it when `answer` is an Error's message prefixed with "fail:".
function holdOpenMode(page) {
  return page.addInitScript(() => {
    Object.defineProperty(window, 'api', {
      configurable: true,
      set(value) {
        value.getOpenMode = () => new Promise((resolve, reject) => {
          window.__releaseOpenMode = (answer) => (typeof answer === 'string' && answer.startsWith('fail:')
            ? reject(answer.slice(5)) : resolve(answer));
        });
        Object.defineProperty(window, 'api', { value, writable: true, configurable: true });
      },
    });
  });
}

const firstDocument = (page) => page.evaluate(() => {
  const ed = document.getElementById('editor');
  return {
    text: ed.value,
    caret: [ed.selectionStart, ed.selectionEnd],
    focus: document.activeElement.id,
    tabs: state.tabs.map((t) => ({ path: t.path, name: t.name, eol: t.eol, welcome: t.isWelcome === true, dirty: t.dirty })),
    active: state.activeKey === (state.tabs[0] && state.tabs[0].key),
    badge: !document.getElementById('st-dirty').hidden,
    file: document.getElementById('st-file').textContent,
    preview: document.querySelector('#preview h1') ? document.querySelector('#preview h1').textContent : null,
  };
});

test('the first start shows the welcome document, clean, with the caret at its start', async () => {
  await withPage({}, async ({ page, host }) => {
    const doc = await firstDocument(page);
    assert.equal(doc.text, await page.evaluate(() => WELCOME));
    assert.deepEqual({ ...doc, text: undefined }, {
      text: undefined, caret: [0, 0], focus: 'editor', active: true, badge: false, file: '未命名',
      tabs: [{ path: null, name: null, eol: '\n', welcome: true, dirty: false }],
      preview: '欢迎使用 Norvane Markdown',
    });
    assert.equal(await host.title(), '未命名 — Norvane Markdown');
    assert.equal(await page.evaluate(() => document.querySelector('#tabbar .tab.active .tab-name').textContent), '未命名');
  });
});

test('the welcome document is the fixed text of 52 lines', async () => {
  await withPage({}, async ({ page }) => {
    const lines = (await page.evaluate(() => WELCOME)).split('\n');
    assert.equal(lines.length, 52);
    assert.deepEqual(lines.slice(0, 8), [
      '# 欢迎使用 Norvane Markdown', '', '一个纯本地的 Windows Markdown 编辑器：左边写，右边看，随手存档。', '',
      '## 常用按键', '', '| 操作 | 快捷键 |', '| --- | --- |',
    ]);
    assert.deepEqual(lines.slice(8, 16).map((l) => l.split(' | ').map((c) => c.replace(/^\| | \|$/g, ''))), [
      ['新建 / 打开', 'Ctrl + N / Ctrl + O'], ['保存 / 另存为', 'Ctrl + S / Ctrl + Shift + S'],
      ['撤销 / 重做', 'Ctrl + Z / Ctrl + Y'], ['剪切 / 复制 / 粘贴', 'Ctrl + X / C / V'], ['查找', 'Ctrl + F'],
      ['复制全文', 'Ctrl + Shift + C'], ['切模式', 'Ctrl + 1 / 2 / 3'], ['深色 / 浅色', 'Ctrl + Shift + L'],
    ]);
    for (const line of [
      '## 右键能干的事', '在编辑区划右键可以**复制全文**、**打开当前文件所在文件夹**，还有剪切、复制、粘贴、全选。', '## 语法示例',
      '> 引用一段话：写作是把想清楚的事情，写下来再想一遍。', '- [x] 已完成的待办', '- [ ] 待办事项',
      '把 .md 文件拖进窗口可以直接打开；把**整个文件夹**拖进来，左边会列成文件树，点哪个读哪个。', '开始写吧。',
    ]) assert.ok(lines.includes(line), line);
    assert.equal(lines[51], '> 这个欢迎页关掉之后，下次启动就不会再出现了。');
    // Every construct of the renderer shows in the preview.
    const shown = await page.evaluate(() => ['table', 'blockquote', 'ul ul ul', 'ol', 'input[type=checkbox][checked]',
      'pre code', 'hr', 'strong', 'em', 'del', 'p code', 'a[href^="https://"]'].filter((sel) => !document.querySelector(`#preview ${sel}`)));
    assert.deepEqual(shown, []);
  });
});

test('once the welcome tab was closed, later starts begin with an empty untitled document', async () => {
  await withPage({}, async ({ page }) => {
    await page.click('#tabbar .tab.active .tab-close');
    assert.equal(await page.evaluate(() => localStorage.getItem('md-editor-welcome-closed')), '1');
    await page.reload();
    const doc = await firstDocument(page);
    assert.deepEqual(doc, {
      text: '', caret: [0, 0], focus: 'editor', active: true, badge: false, file: '未命名', preview: null,
      tabs: [{ path: null, name: null, eol: '\n', welcome: false, dirty: false }],
    });
  });
});

test('the first start follows the system colour scheme, stores it, and later keeps it', async () => {
  await withPage({ colorScheme: 'dark' }, async ({ page }) => {
    const theme = () => page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('md-editor-theme')]);
    assert.deepEqual(await theme(), ['dark', 'dark']);
    await page.emulateMedia({ colorScheme: 'light' });
    await page.reload();
    assert.deepEqual(await theme(), ['dark', 'dark']);
  });
});

test('settings changed by the user are in force after a reload', async () => {
  await withPage({}, async ({ page }) => {
    await page.click('#btn-theme');
    await page.focus('#editor');
    await page.keyboard.press('Control+3');
    await page.click('#btn-outline');
    await page.reload();
    const seen = await page.evaluate(() => ({
      theme: [state.theme, document.documentElement.dataset.theme],
      mode: [state.mode, document.getElementById('workspace').dataset.mode,
        document.querySelector('#mode-seg button.active').dataset.mode],
      outline: [document.getElementById('outline').hidden, document.getElementById('btn-outline').classList.contains('on')],
      stored: ['theme', 'mode', 'outline', 'open-mode'].map((k) => localStorage.getItem(`md-editor-${k}`)),
    }));
    assert.deepEqual(seen, {
      theme: ['dark', 'dark'], mode: ['read', 'read', 'read'], outline: [true, false], stored: ['dark', 'read', '0', 'tabs'],
    });
  });
});

test('stored values that are not settings fall back to the defaults', async () => {
  const storage = { 'md-editor-theme': 'blue', 'md-editor-mode': 'wide', 'md-editor-open-mode': 'both', 'md-editor-outline': 'no' };
  await withPage({ storage }, async ({ page }) => {
    const seen = await page.evaluate(() => [state.theme, state.mode, state.openMode, document.getElementById('outline').hidden,
      ['theme', 'mode', 'open-mode'].map((k) => localStorage.getItem(`md-editor-${k}`))]);
    assert.deepEqual(seen, ['light', 'split', 'tabs', false, ['light', 'split', 'tabs']]);
  });
});

test('the stored open mode is read at start-up and written back', async () => {
  await withPage({ storage: { 'md-editor-open-mode': 'windows' } }, async ({ page }) => {
    assert.deepEqual(await page.evaluate(() => [state.openMode, localStorage.getItem('md-editor-open-mode')]), ['windows', 'windows']);
  });
});

test('a failing open-mode query leaves the stored mode in force', async () => {
  await withPage({ storage: { 'md-editor-open-mode': 'windows' }, beforeLoad: holdOpenMode }, async ({ page }) => {
    await page.evaluate(() => window.__releaseOpenMode('fail:broken'));
    await page.waitForFunction(() => state.tabs.length === 1);
    assert.equal(await page.evaluate(() => state.openMode), 'windows');
  });
});

test('a stored split share fixes the editor width only strictly between 0.15 and 0.85', async () => {
  await withPage({}, async ({ page }) => {
    for (const [stored, expected] of [['0.3', '30%'], ['0.84999', '85%'], ['0.8449', '84.49%'],
      ['0.15', '0px'], ['0.85', '0px'], ['abc', '0px'], ['', '0px']]) {
      await page.evaluate((v) => localStorage.setItem('md-editor-split-pct', v), stored);
      await page.reload();
      const seen = await page.evaluate(() => {
        const pane = document.getElementById('editor-pane');
        const ws = document.getElementById('workspace').getBoundingClientRect().width;
        return { basis: getComputedStyle(pane).flexBasis, share: pane.getBoundingClientRect().width / ws };
      });
      assert.equal(seen.basis, expected, `stored ${JSON.stringify(stored)}`);
      if (expected !== '0px') assert.ok(Math.abs(seen.share - Number.parseFloat(expected) / 100) < 0.01, `share ${seen.share}`);
    }
  });
});

test('stored side-panel widths are restored at start-up', async () => {
  await withPage({ storage: { 'md-editor-ol-w': '300', 'md-editor-sb-w': '280' } }, async ({ page }) => {
    const seen = await page.evaluate(() => [
      Math.round(document.getElementById('outline').getBoundingClientRect().width),
      getComputedStyle(document.getElementById('sidebar')).flexBasis,
    ]);
    assert.deepEqual(seen, [300, '280px']);
  });
});

test('a file that arrives while the page starts is not replaced by the welcome document', async () => {
  const host = { files: { '/notes/launch.md': '# 启动文件' } };
  await withPage({ host, beforeLoad: holdOpenMode }, async ({ page, host: fake }) => {
    await fake.send('open-external', '/notes/launch.md');
    await page.waitForFunction(() => state.tabs.length === 1);
    await page.evaluate(() => window.__releaseOpenMode({ mode: 'tabs' }));
    await page.waitForTimeout(50);
    const doc = await firstDocument(page);
    assert.equal(doc.text, '# 启动文件');
    assert.deepEqual(doc.tabs, [{ path: '/notes/launch.md', name: 'launch.md', eol: '\n', welcome: false, dirty: false }]);
    assert.equal(doc.active, true);
    assert.equal(doc.file, 'launch.md');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#tabbar .tab').length), 1);
  });
});

// Records the text of every heading that the preview ever showed.
function recordPreviewHeadings(page) {
  return page.addInitScript(() => {
    window.__headingsSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => {
        for (const h of document.querySelectorAll('#preview h1')) window.__headingsSeen.push(h.textContent);
      }).observe(document.getElementById('preview'), { childList: true, subtree: true });
    });
  });
}

test('an announced start-up file is the first document: the welcome text never shows before it', async () => {
  const host = { startup: { launchFile: true }, files: { '/notes/launch.md': '# 启动文件' } };
  await withPage({ host, beforeLoad: recordPreviewHeadings }, async ({ page, host: fake }) => {
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(() => [state.tabs.length, document.getElementById('editor').value]), [0, '']);
    await fake.send('open-external', '/notes/launch.md');
    await page.waitForFunction(() => state.tabs.length === 1);
    const doc = await firstDocument(page);
    assert.deepEqual(doc.tabs, [{ path: '/notes/launch.md', name: 'launch.md', eol: '\n', welcome: false, dirty: false }]);
    assert.equal(doc.focus, 'editor');
    assert.deepEqual(await page.evaluate(() => [...new Set(window.__headingsSeen)]), ['启动文件']);
  });
});

test('when the announced start-up file cannot be opened, or is never announced, the welcome text follows', async () => {
  for (const announce of [true, false]) {
    await withPage({ host: { startup: { launchFile: true } } }, async ({ page, host: fake }) => {
      if (announce) await fake.send('open-external', '/gone.md');
      await page.waitForFunction(() => state.tabs.length === 1, null, { timeout: 5000 });
      const doc = await firstDocument(page);
      assert.equal(doc.tabs[0].welcome, true);
      assert.equal(doc.focus, 'editor');
    });
  }
});

test('a start-up file named in the start-up facts is read while the page starts and shown once announced; any other or later announcement reads its own file', async () => {
  const files = { '/notes/launch.md': '# 启动文件', '/notes/other.md': '# 另一个' };
  for (const [announced, heading, reads] of [
    ['/notes/launch.md', '启动文件', ['/notes/launch.md']],
    ['/notes/other.md', '另一个', ['/notes/launch.md', '/notes/other.md']],
  ]) {
    const host = { startup: { launchFile: true, launchPath: '/notes/launch.md' }, files };
    await withPage({ host }, async ({ page, host: fake }) => {
      const paths = async () => (await fake.calls('read_text_file')).map((c) => c.args.path);
      assert.deepEqual([await paths(), await page.evaluate(() => state.tabs.length)], [['/notes/launch.md'], 0]);
      await fake.send('open-external', announced);
      await page.waitForFunction(() => state.tabs.length === 1);
      const doc = await firstDocument(page);
      assert.deepEqual([doc.tabs.map((t) => t.path), doc.preview, await paths()], [[announced], heading, reads]);
      // A later launch naming the file again reads it afresh.
      await fake.send('open-external', '/notes/launch.md');
      await page.waitForFunction((n) => window.__fakeHost.calls('read_text_file').length === n, reads.length + 1);
    });
  }
  // Never announced (a reload): the welcome text follows, and a later launch naming the file reads it afresh.
  await withPage({ host: { startup: { launchFile: true, launchPath: '/notes/launch.md' }, files } }, async ({ page, host: fake }) => {
    await page.waitForFunction(() => state.tabs.length === 1, null, { timeout: 5000 });
    assert.equal((await firstDocument(page)).tabs[0].welcome, true);
    await fake.send('open-external', '/notes/launch.md');
    await page.waitForFunction(() => window.__fakeHost.calls('read_text_file').length === 2 && state.activeKey && currentTab().path === '/notes/launch.md');
  });
});

test('a launch file whose record came with the start-up facts is the first document before the load, without a read; its announcement adds nothing, a reload does not take it again', async () => {
  // The file on disk differs from the record: a read would show.
  const files = { '/notes/launch.md': '# 磁盘上的' };
  const launchRecord = { ok: true, path: '/notes/launch.md', name: 'launch.md', text: '# 启动文件\n\n第一段\n', eol: '\r\n', bom: true };
  // Also notes every read of layout (or scroll write) made while the record opens: inside the page's
  // scripts each would lay the whole page out, cold, before its first frame does it again.
  const atDomReady = (page) => page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      window.__atDomReady = { text: document.getElementById('editor').value, path: state.path };
    });
    window.__layoutReads = [];
    Error.stackTraceLimit = 100;
    const note = (name) => { if (new Error().stack.includes('openLaunchRecord')) window.__layoutReads.push(name); };
    const wrap = (proto, name) => {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value === 'function') {
        Object.defineProperty(proto, name, { ...d, value(...args) { note(name); return d.value.apply(this, args); } });
        return;
      }
      Object.defineProperty(proto, name, { ...d, get() { note(name); return d.get.call(this); },
        set: d.set && function set(v) { note(name); d.set.call(this, v); } });
    };
    for (const name of ['offsetHeight', 'offsetWidth', 'offsetTop']) wrap(HTMLElement.prototype, name);
    for (const name of ['getBoundingClientRect', 'getClientRects', 'scrollTop', 'scrollLeft', 'scrollHeight', 'clientHeight', 'clientWidth']) {
      wrap(Element.prototype, name);
    }
  });
  for (const mode of ['tabs', 'windows']) {
    const host = { startup: { launchFile: true, launchPath: '/notes/launch.md', launchRecord }, files };
    await withPage({ host, beforeLoad: atDomReady, storage: { 'md-editor-open-mode': mode } }, async ({ page, host: fake }) => {
      const reads = async () => (await fake.calls('read_text_file')).map((c) => c.args.path);
      await page.waitForFunction(() => document.activeElement.id === 'editor');
      const seen = await page.evaluate(() => ({ atDomReady: window.__atDomReady, bom: state.bom, tabbar: !tabbarEl.hidden, layoutReads: window.__layoutReads }));
      assert.deepEqual(seen, { atDomReady: { text: launchRecord.text, path: '/notes/launch.md' }, bom: true, tabbar: mode === 'tabs', layoutReads: [] }, mode);
      const doc = await firstDocument(page);
      assert.deepEqual([doc.tabs, doc.text, doc.preview], [[{ path: '/notes/launch.md', name: 'launch.md', eol: '\r\n', welcome: false, dirty: false }], launchRecord.text, '启动文件']);
      assert.deepEqual(await reads(), []);

      // The announcement finds the file open: no second tab, no read, the text as it was.
      await fake.send('open-external', '/notes/launch.md');
      await page.waitForTimeout(100);
      assert.deepEqual([(await firstDocument(page)).tabs.length, await reads(), await page.evaluate(() => editorView.value)], [1, [], launchRecord.text]);
      // A later launch naming it again reads it, as for any open file.
      await fake.send('open-external', '/notes/launch.md');
      await page.waitForFunction(() => window.__fakeHost.calls('read_text_file').length === 1);

      // A reload runs with the same facts: their record is not taken again, the file is read ahead
      // and, never announced, dropped for the welcome text.
      await page.reload();
      await page.waitForFunction(() => state.tabs.length === 1, null, { timeout: 5000 });
      const reloaded = await firstDocument(page);
      assert.deepEqual([reloaded.tabs[0].welcome, reloaded.text === launchRecord.text, await reads()], [true, false, ['/notes/launch.md']]);
    });
  }
});

test('a long launch file from its record: its first frame holds none of the counting, which follows it', async () => {
  const text = Array.from({ length: 3000 }, (_, i) => (i % 40 === 0 ? `# 第 ${i} 节` : `第 ${i} 行 text`)).join('\n');
  const launchRecord = { ok: true, path: '/notes/long.md', name: 'long.md', text, eol: '\n', bom: false };
  const host = { startup: { launchFile: true, launchPath: '/notes/long.md', launchRecord }, files: { '/notes/long.md': text } };
  // At each frame with the text loaded: the status bar's counts, and whether their number format
  // was made (making it takes the engine ~10 ms, counting a long text more).
  const frames = (page) => page.addInitScript(() => {
    window.__counts = [];
    const note = () => {
      if (typeof editorView === 'object' && editorView.value.length > 0) {
        window.__counts.push([document.getElementById('st-words').textContent, countFormat.numbers !== null]);
      }
      requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
  await withPage({ host, beforeLoad: frames }, async ({ page }) => {
    await page.waitForFunction(() => document.activeElement.id === 'editor');
    await page.evaluate(() => previewSettled());
    const seen = await page.evaluate(() => ({
      first: window.__counts[0],
      words: document.getElementById('st-words').textContent,
      expected: new Intl.NumberFormat().format(MD.stats(editorView.value).words) + ' 字',
    }));
    assert.deepEqual(seen.first, ['0 字', false]);
    assert.equal(seen.words, seen.expected);
  });
});

test('without the host API the page shows only its markup and loads no document', async () => {
  await withPage({ host: { absent: true } }, async ({ page }) => {
    const seen = await page.evaluate(() => [document.getElementById('editor').value, state.tabs.length,
      document.getElementById('preview').childElementCount]);
    assert.deepEqual(seen, ['', 0, 0]);
  }, { consoleErrors: ['hostApi'] });
});

// Notes, at every frame, whether the text area was laid out, whether the plain copy of the
// first screen stood in for it, and how many blocks the preview held.
function recordFrames(page) {
  return page.addInitScript(() => {
    window.__frames = [];
    const note = () => {
      const editor = document.getElementById('editor');
      const copy = document.getElementById('editor-first-screen');
      if (editor) {
        const preview = document.getElementById('preview');
        const rendering = typeof previewSource === 'object' && previewSource.loading;
        window.__frames.push({ value: editor.value.length, editorShown: getComputedStyle(editor).display !== 'none',
          copy: copy && !copy.hidden ? copy.textContent : null, blocks: preview.childElementCount,
          rendering, html: rendering ? preview.innerHTML : null });
      }
      requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
}

test('a long start-up file shows its first screen in a plain copy first, the preview\'s first screen a frame later (at once in read mode), then the text area takes over', async () => {
  const long = Array.from({ length: 3000 }, (_, i) => (i % 40 === 0 ? `# 第 ${i} 节` : `第 ${i} 行 text`)).join('\n');
  for (const [name, text, standIn, mode] of [['long.md', long, true, 'split'], ['long.md', long, true, 'read'],
    ['short.md', '# 启动文件\n\n短文本', false, 'split']]) {
    const host = { startup: { launchFile: true }, files: { [`/notes/${name}`]: text } };
    await withPage({ host, beforeLoad: recordFrames, storage: { 'md-editor-mode': mode } }, async ({ page, host: fake }) => {
      await fake.send('open-external', `/notes/${name}`);
      await page.waitForFunction(() => state.tabs.length === 1);
      await page.evaluate(() => previewSettled());
      const seen = await page.evaluate(() => {
        const withText = window.__frames.filter((f) => f.value > 0);
        const filled = withText.find((f) => f.blocks > 0);
        const whole = MD.render(document.getElementById('editor').value);
        const ed = document.getElementById('editor');
        const copy = document.getElementById('editor-first-screen');
        return {
          first: withText[0],
          value: ed.value, caret: [ed.selectionStart, ed.selectionEnd], editorShown: getComputedStyle(ed).display !== 'none',
          copy: copy ? [copy.hidden, copy.textContent] : null, previewExact: document.getElementById('preview').innerHTML === MD.render(ed.value),
          blocks: document.getElementById('preview').childElementCount,
          // The first filled preview: the whole render's first blocks, as much as fills the window.
          firstPart: filled.html === null ? null
            : [filled.blocks, whole.startsWith(filled.html + '\n'), filled.html.length >= firstScreenPreviewChars()],
          filledAt: withText.indexOf(filled),
        };
      });
      assert.equal(seen.value, text);
      assert.deepEqual([seen.caret, seen.editorShown, seen.previewExact], [[0, 0], true, true]);
      assert.deepEqual(seen.copy, standIn ? [true, ''] : null);
      if (standIn) {
        // The first frame with the text shows the copy of its first lines and the text area out of
        // the layout; beside the editor the preview, still empty, gets its first blocks only in the
        // next frame, in read mode in that first frame: the rest of the text is rendered after it.
        assert.deepEqual([seen.first.editorShown, seen.first.rendering, seen.filledAt], [false, true, mode === 'read' ? 0 : 1]);
        if (mode !== 'read') assert.equal(seen.first.html, '');
        const [blocks, ...firstPart] = seen.firstPart;
        assert.ok(blocks > 0 && blocks < seen.blocks / 4, `${blocks} of ${seen.blocks} blocks`);
        assert.deepEqual(firstPart, [true, true]);
        assert.ok(seen.first.copy.length > 100 && text.startsWith(seen.first.copy + '\n'), seen.first.copy.slice(-40));
      } else {
        assert.deepEqual([seen.first.editorShown, seen.first.copy, seen.first.rendering], [true, null, false]);
      }
    });
  }
});

test('a start-up file for the long-document editor: its copy stands in, the view is made and takes the text after that frame', async () => {
  const text = Array.from({ length: 5000 }, (_, i) => (i % 40 === 0 ? `# 第 ${i} 节` : `第 ${i} 行 text`)).join('\n');
  const host = { startup: { launchFile: true }, files: { '/notes/long.md': text } };
  const frames = (page) => page.addInitScript(() => {
    window.__frames = [];
    const note = () => {
      if (typeof editorView === 'object' && editorView.value.length > 0) {
        const copy = document.getElementById('editor-first-screen');
        // The editor library is evaluated on its first use: a getter stands in for it until then.
        const library = !Object.getOwnPropertyDescriptor(window, 'CodeMirror').get;
        window.__frames.push({ made: Boolean(editorView.made), viewText: editorView.made ? editorView.made.getValue().length : 0,
          copy: Boolean(copy && !copy.hidden), blocks: previewEl.childElementCount, library });
      }
      requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
  await withPage({ host, beforeLoad: frames }, async ({ page, host: fake }) => {
    // The preview's blocks when the view takes the text: the rest of the preview waits for it.
    await page.evaluate(() => {
      const take = editorView.takePending;
      editorView.takePending = function takeAndCount() {
        if (this.pending !== null) window.__blocksAtTake = previewEl.childElementCount;
        return take.call(this);
      };
    });
    await fake.send('open-external', '/notes/long.md');
    await page.waitForFunction(() => state.tabs.length === 1 && editorView.hasFocus());
    await page.evaluate(() => previewSettled());
    // The preview, empty in the first frame, has its first screen in the next: put in before the
    // view takes the text, and the rest waits for that.
    const blocks = await page.evaluate(() => [window.__frames[0].blocks, window.__frames[1].blocks, window.__blocksAtTake,
      previewEl.childElementCount]);
    assert.ok(blocks[0] === 0 && blocks[1] > 0 && blocks[1] === blocks[2] && blocks[3] > blocks[1] * 4, blocks.join());
    const seen = await page.evaluate(() => ({
      first: window.__frames[0], large: editorView.large, same: editorView.value === editorView.cm.getValue(),
      caret: [editorView.selectionStart, editorView.selectionEnd], copyHidden: document.getElementById('editor-first-screen').hidden,
      viewShown: getComputedStyle(editorView.cm.getWrapperElement()).visibility === 'visible',
    }));
    assert.deepEqual(seen.first, { made: false, viewText: 0, copy: true, blocks: 0, library: false });
    assert.deepEqual(seen, { ...seen, large: true, same: true, caret: [0, 0], copyHidden: true, viewShown: true });
    assert.equal(await page.evaluate(() => editorView.value), text);
  });
});

test('a long text held by its first-screen copy and a shorter one right after, before the long-document view was ever made: the text area takes the shorter', async () => {
  await withPage({}, async ({ page }) => {
    await page.waitForFunction(() => state.tabs.length === 1);
    const seen = await page.evaluate(() => {
      // The view is made a while after start-up; until then a held long text has none.
      const before = editorView.made;
      holdFirstScreen(true);
      setEditorText('x'.repeat(editorView.largeFrom), '\n');
      const held = [editorView.large, editorView.made, editorView.value.length];
      holdFirstScreen(true);
      setEditorText('y'.repeat(30000), '\n');
      releaseFirstScreen();
      return { before, held, after: [editorView.large, editorView.value.length, getComputedStyle(editorEl).visibility] };
    });
    assert.deepEqual(seen, { before: null, held: [true, null, 65536], after: [false, 30000, 'visible'] });
  });
});
