// The page frame: markup, content security policy, layout, view modes and the
// `hidden` attribute, checked on the real page files in chromium.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, pageFile, PAGE_URL } = require('./harness');

const session = useBrowser();

const withPage = session.withPage;

// Children of each frame container as written in the markup: tag, #id, .classes.
const FRAME = {
  'body': ['div.app', 'script', 'script', 'script'],
  '.app': [
    'header.toolbar', 'div#tabbar.tabbar', 'div#findbar.findbar', 'main#workspace.workspace',
    'footer.statusbar', 'div#ctxmenu.ctx-menu', 'div#toast.toast',
  ],
  '.toolbar': [
    'div.brand', 'div.tb-sep', 'div.tb-group', 'div.tb-sep', 'div.tb-group', 'div.spacer',
    'button#btn-tree.tb-btn.toggle', 'div#mode-seg.seg', 'button#btn-outline.tb-btn',
    'button#btn-openmode.tb-btn', 'button#btn-theme.tb-icon',
  ],
  '.brand': ['span.brand-name'],
  '.toolbar > :nth-child(3)': [
    'button#btn-new.tb-btn', 'button#btn-open.tb-btn', 'button#btn-save.primary.tb-btn', 'button#btn-saveas.tb-btn',
  ],
  '.toolbar > :nth-child(5)': [
    'button#btn-undo.tb-icon', 'button#btn-redo.tb-icon', 'button#btn-find.tb-icon',
    'button#btn-copyall.tb-icon', 'button#btn-dir.tb-icon',
  ],
  '#workspace': [
    'aside#sidebar.sidebar', 'div#sb-splitter.vsplitter', 'section#editor-pane.editor-pane.pane',
    'div#splitter.splitter', 'section#preview-pane.pane.preview-pane', 'div#ol-splitter.vsplitter',
    'aside#outline.outline',
  ],
  '#editor-pane': ['div.editor-wrap'],
  '.editor-wrap': ['div#editor-hl.editor-hl', 'textarea#editor'],
  '#preview-pane': ['article#preview.markdown-body'],
  '.statusbar': ['div.st-left', 'div.st-right'],
};

// The markup as served, parsed without running any script, so later components
// that fill the frame at start-up cannot blur what the file itself says.
async function servedMarkup(page, fn, arg) {
  const doc = await page.evaluateHandle(async () =>
    new DOMParser().parseFromString(await (await fetch('/index.html')).text(), 'text/html'));
  try { return await doc.evaluate(fn, arg); } finally { await doc.dispose(); }
}

test('the markup holds every frame element with its ids and classes in document order', async () => {
  await withPage({}, async ({ page }) => {
    const shapes = await servedMarkup(page, (doc, selectors) => {
      const shape = (el) => el.localName + (el.id ? `#${el.id}` : '') +
        [...el.classList].sort().map((c) => `.${c}`).join('');
      const out = {};
      for (const sel of selectors) {
        const el = sel === 'body' ? doc.body : doc.querySelector(sel);
        out[sel] = el ? [...el.children].filter((c) => c.localName !== 'svg').map(shape) : null;
      }
      return out;
    }, Object.keys(FRAME));
    for (const [sel, children] of Object.entries(FRAME)) {
      // Labelled buttons carry an icon and a span; only the frame containers are compared.
      assert.deepEqual(shapes[sel], children, `children of ${sel}`);
    }
  });
});

test('the head, the initial states and the three ordinary scripts are as the frame needs them', async () => {
  await withPage({}, async ({ page }) => {
    const facts = await servedMarkup(page, (doc) => ({
      lang: doc.documentElement.getAttribute('lang'),
      theme: doc.documentElement.getAttribute('data-theme'),
      charset: doc.querySelector('meta[charset]')?.getAttribute('charset'),
      csp: doc.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'),
      title: doc.title,
      stylesheets: [...doc.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href')),
      scripts: [...doc.scripts].map((s) => ({ src: s.getAttribute('src'), async: s.hasAttribute('async'),
        defer: s.hasAttribute('defer'), type: s.getAttribute('type'), inline: s.textContent.trim() !== '' })),
      hidden: ['findbar', 'sidebar', 'sb-splitter', 'ctxmenu', 'toast', 'tabbar', 'outline', 'editor-pane', 'preview-pane']
        .map((id) => [id, doc.getElementById(id).hidden]),
      mode: doc.getElementById('workspace').getAttribute('data-mode'),
      brand: doc.querySelector('.brand-name').textContent,
      emptyTabbar: doc.getElementById('tabbar').childNodes.length,
    }));
    assert.equal(facts.lang, 'zh-CN');
    assert.equal(facts.theme, 'light');
    assert.equal(facts.charset, 'UTF-8');
    assert.equal(facts.csp, "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
      "img-src 'self' data: file: https: http:; font-src 'self' data:;");
    assert.equal(facts.title, 'Norvane Markdown');
    assert.deepEqual(facts.stylesheets, ['style.css']);
    assert.deepEqual(facts.scripts, ['markdown.js', 'host-bridge.js', 'app.js'].map((src) =>
      ({ src, async: false, defer: false, type: null, inline: false })));
    assert.deepEqual(Object.fromEntries(facts.hidden), {
      findbar: true, sidebar: true, 'sb-splitter': true, ctxmenu: true, toast: true,
      tabbar: false, outline: false, 'editor-pane': false, 'preview-pane': false,
    });
    assert.equal(facts.mode, 'split');
    assert.equal(facts.brand, 'Norvane Markdown');
    assert.equal(facts.emptyTabbar, 0);
  });
});

test('toolbar controls carry their labels and tooltips', async () => {
  const CONTROLS = [
    ['btn-new', '新建', '新建 (Ctrl+N)'],
    ['btn-open', '打开', '打开文件 (Ctrl+O)'],
    ['btn-save', '保存', '保存 (Ctrl+S)'],
    ['btn-saveas', '另存为', '另存为 (Ctrl+Shift+S)'],
    ['btn-undo', '', '撤销 (Ctrl+Z)'],
    ['btn-redo', '', '重做 (Ctrl+Y)'],
    ['btn-find', '', '查找 (Ctrl+F)'],
    ['btn-copyall', '', '复制全文 (Ctrl+Shift+C)'],
    ['btn-dir', '', '打开文件所在文件夹 (Ctrl+Shift+O)'],
    ['btn-tree', '目录', '显示 / 隐藏文件目录 (Ctrl+Shift+B)'],
    ['btn-outline', '大纲', '显示 / 隐藏章节大纲 (Ctrl+Shift+T)'],
    ['btn-openmode', '标签', '文档打开方式：标签页 / 独立窗口（点击切换）'],
    ['btn-theme', '', '切换深色/浅色 (Ctrl+Shift+L)'],
  ];
  await withPage({}, async ({ page }) => {
    const found = await servedMarkup(page, (doc, ids) => ids.map((id) => {
      const el = doc.getElementById(id);
      return [id, el.textContent.trim(), el.title, el.querySelectorAll('svg').length];
    }), CONTROLS.map((c) => c[0]));
    assert.deepEqual(found, CONTROLS.map(([id, label, title]) => [id, label, title, 1]));

    const segments = await servedMarkup(page, (doc) => [...doc.querySelectorAll('#mode-seg > button')]
      .map((b) => [b.dataset.mode, b.textContent, b.title, b.classList.contains('active')]));
    assert.deepEqual(segments, [
      ['edit', '编辑', '编辑模式 (Ctrl+1)', false],
      ['split', '分栏', '分栏模式 (Ctrl+2)', true],
      ['read', '阅读', '阅读模式 (Ctrl+3)', false],
    ]);
  });
});

test('the markup\'s own content security policy blocks inline scripts and event handlers', async () => {
  await withPage({}, async ({ page, context, errors }) => {
    // The page's own files still run under the policy, without errors.
    assert.equal(await page.evaluate(() => typeof toast), 'function');
    assert.deepEqual(errors, []);

    const outcome = await page.evaluate(async () => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.body.append(script);
      const img = document.createElement('div');
      img.innerHTML = '<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onload="window.__handlerRan = true" onerror="window.__handlerRan = true">';
      document.body.append(img);
      await new Promise((r) => setTimeout(r, 200));
      return { inline: window.__inlineRan === true, handler: window.__handlerRan === true, violations };
    });
    assert.equal(outcome.inline, false);
    assert.equal(outcome.handler, false);
    assert.ok(outcome.violations.includes('script-src-elem'), `violations: ${outcome.violations}`);

    // An inline script written into the markup itself is refused as well.
    const page2 = await context.newPage();
    await page2.route(PAGE_URL, (route) => route.fulfill({
      contentType: 'text/html; charset=utf-8',
      body: pageFile('/index.html').replace('</body>', '<script>window.__markupInlineRan = true;</script></body>'),
    }));
    await page2.goto(PAGE_URL);
    assert.equal(await page2.evaluate(() => window.__markupInlineRan === true), false);
    assert.equal(await page2.evaluate(() => typeof toast), 'function');
  });
});

test('the `hidden` attribute wins over any display mode a component sets', async () => {
  const COMPONENTS = [
    ['tabbar', '.tabbar'], ['findbar', '.findbar'], ['sidebar', '.sidebar'], ['outline', '.outline'],
    ['sb-splitter', '.vsplitter'], ['ol-splitter', '.vsplitter'], ['ctxmenu', '.ctx-menu'], ['toast', '.toast'],
  ];
  await withPage({}, async ({ page }) => {
    // Stand-ins for the components' own rules, which give each a display mode.
    await page.addStyleTag({ content: COMPONENTS.map(([, cls]) => `${cls} { display: flex; }`).join('\n') });
    const displays = await page.evaluate((ids) => ids.map((id) => {
      const el = document.getElementById(id);
      el.hidden = true;
      const hidden = getComputedStyle(el).display;
      el.hidden = false;
      return [id, hidden, getComputedStyle(el).display];
    }), COMPONENTS.map(([id]) => id));
    for (const [id, whenHidden, whenShown] of displays) {
      assert.equal(whenHidden, 'none', `${id} with hidden`);
      assert.equal(whenShown, 'flex', `${id} without hidden`);
    }
  });
});

test('the view mode decides which panes show and leaves the side panels alone', async () => {
  const MODES = [
    ['edit', { editor: true, splitter: false, preview: false }],
    ['split', { editor: true, splitter: true, preview: true }],
    ['read', { editor: false, splitter: false, preview: true }],
  ];
  await withPage({}, async ({ page }) => {
    for (const sidebarHidden of [true, false]) {
      for (const [mode, expected] of MODES) {
        const seen = await page.evaluate(([m, sbHidden]) => {
          for (const id of ['sidebar', 'sb-splitter']) document.getElementById(id).hidden = sbHidden;
          document.getElementById('workspace').dataset.mode = m;
          const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
          return {
            editor: shown('editor-pane'), splitter: shown('splitter'), preview: shown('preview-pane'),
            side: [shown('sidebar'), shown('sb-splitter'), shown('outline'), shown('ol-splitter')],
          };
        }, [mode, sidebarHidden]);
        assert.deepEqual({ editor: seen.editor, splitter: seen.splitter, preview: seen.preview }, expected, mode);
        assert.deepEqual(seen.side, [!sidebarHidden, !sidebarHidden, true, true], `side panels in ${mode}`);
      }
    }
  });
});

test('the column fills the window without the page ever scrolling, down to the smallest window', async () => {
  for (const viewport of [{ width: 1380, height: 880 }, { width: 860, height: 520 }, { width: 400, height: 200 }]) {
    await withPage({ viewport }, async ({ page }) => {
      const layout = await page.evaluate(() => {
        // Far more content than fits, in every pane.
        document.getElementById('preview').textContent = 'x '.repeat(200000);
        document.getElementById('editor').value = 'line\n'.repeat(5000);
        window.scrollTo(0, 100000);
        document.scrollingElement.scrollTop = 100000;
        const box = (sel) => document.querySelector(sel).getBoundingClientRect();
        const controls = [...document.querySelectorAll('.toolbar button')].map((b) => b.getBoundingClientRect());
        return {
          scrolled: window.scrollY + document.scrollingElement.scrollTop,
          inner: [innerWidth, innerHeight],
          toolbar: box('.toolbar'), statusbar: box('.statusbar'), workspace: box('#workspace'),
          rightmost: Math.max(...controls.map((r) => r.right)),
          // The workspace follows the last bar shown above it (toolbar, tab bar, find bar).
          barsBottom: Math.max(...['.toolbar', '#tabbar', '#findbar']
            .map((sel) => document.querySelector(sel))
            .filter((el) => el.getClientRects().length > 0)
            .map((el) => el.getBoundingClientRect().bottom)),
        };
      });
      const label = `${viewport.width}x${viewport.height}`;
      assert.equal(layout.scrolled, 0, label);
      assert.equal(layout.toolbar.top, 0, label);
      assert.equal(layout.toolbar.height, 50, label);
      assert.equal(layout.statusbar.height, 26, label);
      assert.equal(layout.statusbar.bottom, layout.inner[1], label);
      assert.equal(layout.workspace.top, layout.barsBottom, label);
      assert.equal(layout.workspace.bottom, layout.statusbar.top, label);
      if (viewport.width >= 860) assert.ok(layout.rightmost <= layout.inner[0], `${label}: toolbar controls cut off at ${layout.rightmost}`);
    });
  }
});

test('floating layers stack above the frame in their fixed order', async () => {
  await withPage({}, async ({ page }) => {
    const layers = await page.evaluate(() => ['ctxmenu', 'toast'].map((id) => {
      const s = getComputedStyle(document.getElementById(id));
      return [id, s.position, Number(s.zIndex)];
    }));
    assert.deepEqual(layers, [['ctxmenu', 'fixed', 900], ['toast', 'fixed', 950]]);
  });
});

test('only the document can be selected, and a splitter drag owns the pointer', async () => {
  await withPage({}, async ({ page }) => {
    const seen = await page.evaluate(() => {
      const css = (el) => getComputedStyle(el);
      const editor = document.getElementById('editor');
      const preview = document.getElementById('preview');
      const toolbar = document.querySelector('.toolbar');
      const before = {
        select: [css(document.body).userSelect, css(toolbar).userSelect, css(editor).userSelect, css(preview).userSelect],
        font: [css(document.body).fontSize, css(document.body).webkitFontSmoothing],
      };
      document.body.classList.add('resizing');
      const during = {
        cursor: [css(toolbar).cursor, css(document.getElementById('btn-new')).cursor, css(editor).cursor],
        pointer: [css(editor).pointerEvents, css(preview).pointerEvents],
      };
      document.body.classList.remove('resizing');
      return { before, during, after: [css(editor).pointerEvents, css(document.getElementById('btn-new')).cursor] };
    });
    assert.deepEqual(seen.before, { select: ['none', 'none', 'text', 'text'], font: ['13px', 'antialiased'] });
    assert.deepEqual(seen.during, { cursor: ['col-resize', 'col-resize', 'col-resize'], pointer: ['none', 'none'] });
    assert.deepEqual(seen.after, ['auto', 'pointer']);
  });
});

test('the status bar and panel-head rules style the items that components put there', async () => {
  await withPage({ viewport: { width: 1000, height: 600 } }, async ({ page }) => {
    const seen = await page.evaluate(() => {
      document.querySelector('.st-left').innerHTML =
        `<span class="st-file">${'很长的文件名'.repeat(40)}.md</span><span class="st-dirty">未保存</span>`;
      document.querySelector('.st-right').innerHTML =
        '<span>UTF-8</span><span class="st-div">|</span><a class="st-link" id="link">检查更新</a>';
      const outline = document.getElementById('outline');
      outline.style.width = '210px';
      outline.innerHTML = '<div class="panel-head"><svg class="panel-ico"></svg>' +
        '<span class="panel-title">章节大纲</span><span class="panel-actions"><button class="sb-btn"><svg></svg></button></span></div>';
      const get = (sel) => getComputedStyle(document.querySelector(sel));
      const box = (sel) => document.querySelector(sel).getBoundingClientRect();
      const root = getComputedStyle(document.documentElement);
      const colour = (name) => { const p = document.createElement('i'); p.style.color = `var(${name})`; document.body.append(p); const c = getComputedStyle(p).color; p.remove(); return c; };
      const link = document.getElementById('link');
      link.classList.add('busy');
      const busy = [get('#link').opacity, get('#link').pointerEvents];
      return {
        fileWidth: box('.st-file').width, maxFile: innerWidth * 0.46,
        file: [get('.st-file').textOverflow, get('.st-file').whiteSpace, get('.st-file').color],
        dirty: [get('.st-dirty').backgroundColor, get('.st-dirty').color, get('.st-dirty').fontSize],
        div: get('.st-div').color, link: [get('#link').color, get('#link').cursor], busy,
        rightEdge: [box('.st-right').right, innerWidth - 12],
        head: [box('#outline .panel-head').height, box('#outline .sb-btn').width, box('#outline .sb-btn').height,
          get('#outline .panel-title').fontWeight],
        headRight: [box('#outline .sb-btn').right, box('#outline').right - 6],
        colours: { dim: colour('--text-dim'), accent: colour('--accent'), soft: colour('--accent-soft'), strong: colour('--border-strong') },
      };
    });
    const c = seen.colours;
    assert.ok(seen.fileWidth <= seen.maxFile + 0.5, `file name ${seen.fileWidth}px wide`);
    assert.deepEqual(seen.file, ['ellipsis', 'nowrap', c.dim]);
    assert.deepEqual(seen.dirty, [c.soft, c.accent, '10.5px']);
    assert.equal(seen.div, c.strong);
    assert.deepEqual(seen.link, [c.accent, 'pointer']);
    assert.deepEqual(seen.busy, ['0.5', 'none']);
    assert.equal(Math.round(seen.rightEdge[0]), Math.round(seen.rightEdge[1]), 'right group ends at the padding');
    assert.deepEqual(seen.head, [34, 24, 24, '600']);
    assert.equal(Math.round(seen.headRight[0]), Math.round(seen.headRight[1]));
  });
});
