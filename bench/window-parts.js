'use strict';
// Where the time and memory of a large document go in the real window, part by part
// (see bench/window for the figures as the user meets them). Per size, one window:
//   open      the host's read, the editor's `value` assignment and its layout, MD.render,
//             the preview's first part (and painted) and the whole preview, with the web
//             process's PSS after each step, after hiding the preview (its layout freed)
//             and after emptying it
//   typing    real keys (xdotool) in the middle of the text, in the editor and in a bare
//             text area of the same box and text metrics laid over it: key-down to input
//             event (the engine's edit), the editor's input handlers, input to painted
// Run: bench/window-parts [sizes in KB, e.g. 230 10240]   (env KEYS; KEYS=0 skips typing)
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

const KEYS = Number(process.env.KEYS ?? 10);
const SIZES_KB = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = SIZES_KB.length ? SIZES_KB : [230, 10240];

const NEXT_PAINT = 'await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));';
const ms = (x) => `${Math.round(x)} ms`;

function pssMiB(program) {
  return webProcesses(program.child.pid).reduce((kib, p) => kib + pssKiB(p), 0) / 1024;
}

async function measureOpen(program, file) {
  const memory = [['empty window', pssMiB(program)]];
  const step = async (what, body) => {
    const r = await program.eval(body);
    await sleep(1500);
    memory.push([what, pssMiB(program)]);
    return r;
  };
  const times = {
    ...await step('text read into the page', `const t0 = performance.now();
      const r = await api.openPath(${JSON.stringify(file)});
      window.__text = r.text;
      return { read: performance.now() - t0 };`),
    // The text area's own cost, whatever editor the page would choose for this text.
    ...await step('text in the editor', `const e = document.getElementById('editor');
      let t0 = performance.now();
      e.value = window.__text;
      const assign = performance.now() - t0;
      t0 = performance.now();
      e.scrollHeight;
      return { assign, layout: performance.now() - t0 };`),
    ...await step('preview HTML rendered', `const t0 = performance.now();
      window.__html = MD.render(window.__text);
      return { render: performance.now() - t0, htmlChars: window.__html.length };`),
    ...await step('preview complete', `const t0 = performance.now();
      showPreviewHtml(window.__html);
      ${NEXT_PAINT}
      const first = performance.now() - t0;
      await previewSettled();
      ${NEXT_PAINT}
      return { first, whole: performance.now() - t0, blocks: previewEl.children.length };`),
  };
  await step('preview hidden', `previewEl.style.display = 'none'; ${NEXT_PAINT} return 1;`);
  await step('preview emptied', `window.__html = null; previewEl.textContent = ''; ${NEXT_PAINT} return 1;`);
  await program.eval(`previewEl.style.display = ''; window.__text = null; return 1;`);
  return { times, memory };
}

// Types KEYS keys into `target` (an expression naming a text area) and returns the medians.
async function typeInto(program, win, target) {
  const box = await program.eval(`const r = ${target}.getBoundingClientRect();
    return { x: Math.round(r.left + 40), y: Math.round(r.top + 60) };`);
  execFileSync('xdotool', ['mousemove', '--window', win, String(box.x), String(box.y), 'click', '1']);
  await program.eval(`const t = ${target};
    t.focus({ preventScroll: true });
    const mid = t.value.indexOf('\\n', t.value.length >> 1) + 1;
    t.setSelectionRange(mid, mid);
    window.__keys = [];
    if (!window.__keyWatch) {
      window.__keyWatch = true;
      let k = null;
      window.addEventListener('keydown', (ev) => { k = { down: ev.timeStamp }; }, true);
      window.addEventListener('input', () => { if (k) k.input = performance.now(); }, true);
      window.addEventListener('input', () => {
        if (!k) return;
        const rec = k;
        k = null;
        rec.handled = performance.now();
        requestAnimationFrame(() => setTimeout(() => { rec.painted = performance.now(); window.__keys.push(rec); }, 0));
      });
    }
    ${NEXT_PAINT} return 1;`);
  // The editor's preview follows a key; the next key lands on a quiet page.
  const keys = await pressKeysOneByOne(program, win, KEYS, { minMs: 300, maxMs: 10000 });
  const pick = (f) => median(keys.map(f));
  return { edit: pick((k) => k.input - k.down), handlers: pick((k) => k.handled - k.input), painted: pick((k) => k.painted - k.handled) };
}

async function measureTyping(program, file) {
  await program.eval(`await doOpenPath(${JSON.stringify(file)}); ${NEXT_PAINT} await previewSettled(); return 1;`);
  const title = `${path.basename(file)} — Norvane Markdown`;
  const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', title], { encoding: 'utf8' }).trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', win]);
  // The editor as the page has it: the text area, or for a long document its own view.
  const editor = await typeInto(program, win, 'editorView');
  // A bare text area over the editor: the same box, text metrics and text, none of the page's handlers.
  await program.eval(`const e = document.getElementById('editor');
    const t = document.createElement('textarea');
    const r = e.getBoundingClientRect();
    const cs = getComputedStyle(e);
    t.style.cssText = 'position:fixed;z-index:99;margin:0;border:0;outline:none;resize:none;background:#fff;'
      + 'left:' + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px';
    for (const n of EDITOR_METRICS.concat(['white-space', 'overflow-wrap', 'box-sizing'])) t.style.setProperty(n, cs.getPropertyValue(n));
    t.spellcheck = false;
    t.id = 'bare-text-area';
    document.body.appendChild(t);
    t.value = editorView.value;
    ${NEXT_PAINT} return 1;`);
  const bare = await typeInto(program, win, "document.getElementById('bare-text-area')");
  return { editor, bare };
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-bench-'));
  for (const kb of SIZES) {
    const file = path.join(dir, `parts-${kb}k.md`);
    fs.writeFileSync(file, makeLongDocument(kb * 1024));
    const mib = fs.statSync(file).size / 1048576;
    console.log(`\n${kb} KB (${mib.toFixed(2)} MiB):`);
    let program = await Program.start();
    try {
      await sleep(1000);
      const { times: t, memory } = await measureOpen(program, file);
      console.log(`  open     read ${ms(t.read)}, value assignment ${ms(t.assign)}, editor layout ${ms(t.layout)}, ` +
        `MD.render ${ms(t.render)} (${t.htmlChars} chars of HTML), preview first part painted ${ms(t.first)}, ` +
        `whole preview ${ms(t.whole)} (${t.blocks} blocks)`);
      let before = memory[0][1];
      for (const [what, after] of memory) {
        const change = after - before;
        console.log(`  memory   ${what.padEnd(24)} ${after.toFixed(0)} MiB (${change >= 0 ? '+' : ''}${change.toFixed(0)}, ` +
          `${(change / mib).toFixed(1)}× the file)`);
        before = after;
      }
    } finally {
      await program.stop();
    }
    if (!KEYS) continue;
    program = await Program.start();
    try {
      const { editor, bare } = await measureTyping(program, file);
      for (const [what, r] of [['editor', editor], ['bare text area', bare]]) {
        console.log(`  typing   ${what.padEnd(15)} edit ${ms(r.edit)}, input handlers ${ms(r.handlers)}, input to painted ${ms(r.painted)}`);
      }
    } finally {
      await program.stop();
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
