'use strict';
// Which editor engine holds a large document best, in the real window: the page's text area
// against CodeMirror 5 (Debian's libjs-codemirror) laid over the same box with the same text
// metrics, plain text, lines wrapped. Per size and engine, in a fresh window each:
//   shown     the text handed over to the first painted frame that shows it
//   memory    growth of the web process's PSS once the text is shown
//   typing    real keys (xdotool) with the caret at the start of the text: key-down to the
//             engine's edit (text area: input event; CodeMirror: its change event) and to the
//             next painted frame, from the event's time stamp and from the first key-down
//             handler (the stamp's clock may be a few ms off the page's)
// Run: bench/editor-engine [sizes in KB]   (env KEYS, ENGINES=textarea,codemirror)
// Uses the test variant (for its control socket): build build/test first.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Program, sleep } = require('../tests/e2e/program');
const { pressKeysOneByOne } = require('./window-keys');
const { makeLongDocument } = require('./render-long-document.js');
const { webProcesses, pssKiB } = require('./processes');
const { median } = require('./median');

const KEYS = Number(process.env.KEYS ?? 8);
const SIZES_KB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_KB.length ? SIZES_KB : [230, 1024, 10240];
const ENGINES = (process.env.ENGINES || 'textarea,codemirror').split(',');
const CM_DIR = process.env.CODEMIRROR_DIR || '/usr/share/javascript/codemirror/lib';

const NEXT_PAINT = 'await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));';
const ms = (x) => `${Math.round(x)} ms`;

const pssMiB = (program) => webProcesses(program.child.pid).reduce((kib, p) => kib + pssKiB(p), 0) / 1024;

// In the page: a stand-in that holds the text, over the editor's box. The text area is the
// page's own editor; CodeMirror is put over it with the editor's metrics.
const MAKE_ENGINE = {
  textarea: `window.__engine = {
      el: document.getElementById('editor'),
      set(text) { this.el.value = text; this.el.scrollHeight; },
      focusStart() { this.el.focus({ preventScroll: true }); this.el.setSelectionRange(0, 0); this.el.scrollTop = 0; },
      onEdit(f) { this.el.addEventListener('input', f, true); },
    };`,
  codemirror: `const e = document.getElementById('editor');
    const host = document.createElement('div');
    const r = e.getBoundingClientRect();
    host.style.cssText = 'position:fixed;z-index:99;background:#fff;left:' + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px';
    document.body.appendChild(host);
    const cm = CodeMirror(host, { lineWrapping: true, mode: null, lineNumbers: false, tabSize: 4 });
    cm.setSize('100%', '100%');
    const cs = getComputedStyle(e);
    const wrap = cm.getWrapperElement();
    for (const n of ['font-family', 'font-size', 'line-height', 'font-kerning', 'text-rendering', 'font-variant-ligatures']) {
      wrap.style.setProperty(n, cs.getPropertyValue(n));
    }
    cm.refresh();
    window.__engine = {
      cm,
      set(text) { cm.setValue(text); },
      focusStart() { cm.focus(); cm.setCursor(0, 0); cm.scrollTo(0, 0); },
      onEdit(f) { cm.on('change', f); },
      get el() { return host; },
    };`,
};

// The page's policy allows no eval: the library's source is the body of the call itself.
async function loadCodeMirror(program) {
  const js = fs.readFileSync(path.join(CM_DIR, 'codemirror.js'), 'utf8');
  const css = fs.readFileSync(path.join(CM_DIR, 'codemirror.css'), 'utf8');
  await program.eval(`const s = document.createElement('style');
    s.textContent = ${JSON.stringify(css)};
    document.head.appendChild(s);
    ${js}
    return typeof CodeMirror;`);
}

async function measure(engine, file) {
  const program = await Program.start();
  try {
    if (engine === 'codemirror') await loadCodeMirror(program);
    await program.eval(`${MAKE_ENGINE[engine]} ${NEXT_PAINT} return 1;`);
    await sleep(1500);
    const before = pssMiB(program);
    await program.eval(`window.__text = (await api.openPath(${JSON.stringify(file)})).text; return 1;`);
    const shown = await program.eval(`const t0 = performance.now();
      window.__engine.set(window.__text);
      ${NEXT_PAINT}
      return performance.now() - t0;`);
    await sleep(1500);
    const after = pssMiB(program);

    const title = 'Norvane Markdown';
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    const box = await program.eval(`const r = window.__engine.el.getBoundingClientRect();
      return { x: Math.round(r.left + 40), y: Math.round(r.top + 60) };`);
    execFileSync('xdotool', ['mousemove', '--window', win, String(box.x), String(box.y), 'click', '1']);
    await program.eval(`window.__engine.focusStart();
      window.__keys = [];
      let k = null;
      window.addEventListener('keydown', (ev) => { k = { down: ev.timeStamp, handled: performance.now() }; }, true);
      window.__engine.onEdit(() => {
        if (!k) return;
        const rec = k;
        k = null;
        rec.edit = performance.now();
        requestAnimationFrame(() => setTimeout(() => { rec.painted = performance.now(); window.__keys.push(rec); }, 0));
      });
      ${NEXT_PAINT} return 1;`);
    const keys = await pressKeysOneByOne(program, win, KEYS, { minMs: 200, maxMs: 5000 });
    const head = await program.eval(`return (window.__engine.cm ? window.__engine.cm.getValue() : window.__engine.el.value).slice(0, ${KEYS});`);
    return {
      shown, growth: after - before,
      edit: median(keys.map((k) => k.edit - k.down)),
      editFromHandler: median(keys.map((k) => k.edit - k.handled)),
      painted: median(keys.map((k) => k.painted - k.down)),
      paintedFromHandler: median(keys.map((k) => k.painted - k.handled)),
      typedAtStart: head === 'x'.repeat(KEYS),
    };
  } finally {
    await program.stop();
  }
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  for (const kb of SIZES) {
    const file = path.join(dir, `engine-${kb}k.md`);
    fs.writeFileSync(file, makeLongDocument(kb * 1024));
    const mib = fs.statSync(file).size / 1048576;
    console.log(`\n${kb} KB (${mib.toFixed(2)} MiB):`);
    for (const engine of ENGINES) {
      const r = await measure(engine, file);
      console.log(`  ${engine.padEnd(10)} shown ${ms(r.shown)}, memory +${r.growth.toFixed(0)} MiB (${(r.growth / mib).toFixed(1)}× the file), ` +
        `edit ${ms(r.edit)} (from the key-down handler ${ms(r.editFromHandler)}), keystroke to painted ${ms(r.painted)} (from the handler ${ms(r.paintedFromHandler)})${r.typedAtStart ? '' : ', KEYS DID NOT LAND AT THE START'}`);
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
