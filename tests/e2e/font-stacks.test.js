// The page's font stacks without the families this machine lacks, set by the injected script
// before the page lays anything out: what the window shows stays the same to the pixel, here
// and where fontconfig binds a missing family strongly to a font that is there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Program, makeHome, until, sleep, windowsTitled } = require('./program');

const TITLE = '未命名 — Norvane Markdown';

// Every kind of text the page sets in its two stacks: headings, weights, slants, code,
// a table, Chinese and a few symbols, beside the toolbar, the outline and the status bar.
const SAMPLE = [
  '# 标题一 Heading', '## 标题二 **粗体**', '### Third *italic* `code`', '#### 四 ##### 五', '###### 六级标题',
  '', '正文 Body text with **bold**, *italic*, ***both***, `inline code` and [a link](https://example.com).',
  '', '> 引用 A quote — “quoted” ‘text’ … ½ → ✓', '', '- 列表 one', '- two `x => y != z`', '1. 第一', '2. second',
  '', '| 列 | Column |', '|---|---:|', '| 中文 | 123 |', '', '```js', 'const 值 = (a) => a <= 2 ? "Ok" : \'否\';', '```', '',
].join('\n');

async function showSample(program) {
  await program.eval(`setEditorText(${JSON.stringify(SAMPLE)}, '\\n');
    await previewSettled();
    document.activeElement.blur();
    return true;`);
}

// The window as it is painted after the page's stacks were set to `stacks` ({} for the overrides
// the page made at start-up, null for the stacks as the style sheet writes them; a stack set to
// null in `stacks` goes back to the style sheet's).
async function shot(program, id, file, stacks) {
  await program.eval(`const root = document.documentElement;
    const stacks = ${JSON.stringify(stacks)};
    if (stacks === null) { root.style.removeProperty('--font-ui'); root.style.removeProperty('--font-mono'); }
    else for (const [name, value] of Object.entries(stacks)) {
      if (value === null) root.style.removeProperty(name);
      else root.style.setProperty(name, value);
    }
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return true;`);
  await sleep(300);
  execFileSync('import', ['-window', id, file]);
  return file;
}

function differentPixels(a, b) {
  try {
    execFileSync('compare', ['-metric', 'AE', a, b, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(' ')[0]);
  }
}

async function start(t, env) {
  const program = await Program.start({ env });
  t.after(() => program.stop());
  const [id] = await until('the window', () => windowsTitled(TITLE).length === 1 && windowsTitled(TITLE));
  await showSample(program);
  // The stacks set on the root (none where nothing is missing).
  const stacks = await program.eval(`const root = document.documentElement.style;
    return { ui: root.getPropertyValue('--font-ui'), mono: root.getPropertyValue('--font-mono') }`);
  return { program, id, stacks };
}

test('the families this machine lacks leave the stacks, and every pixel of the window stays the same', async (t) => {
  const dir = makeHome();
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { program, id, stacks } = await start(t, {});
  // This machine has none of the Windows fonts the stacks name, nor a font that fontconfig
  // prefers for `system-ui`, but the editor's own font.
  assert.deepEqual(stacks, { ui: 'sans-serif', mono: '"JetBrains Mono", monospace' });

  const trimmed = await shot(program, id, path.join(dir, 'trimmed.png'), {});
  const asWritten = await shot(program, id, path.join(dir, 'as-written.png'), null);
  assert.equal(differentPixels(trimmed, asWritten), 0);
});

test('a family that fontconfig binds strongly or prefers an installed font for stays in the stack', async (t) => {
  const dir = makeHome();
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // "Cascadia Code" is bound to DejaVu Serif strongly (the way metric-compatible fonts are
  // bound); "Consolas" only weakly, a fallback the engine does not take. For `system-ui` it
  // prefers DejaVu Serif the way a GNOME desktop's configuration prefers Cantarell.
  const config = path.join(dir, 'fonts.conf');
  fs.writeFileSync(config, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="same"><family>Cascadia Code</family><accept><family>DejaVu Serif</family></accept></alias>
  <alias><family>Consolas</family><accept><family>DejaVu Serif</family></accept></alias>
  <alias><family>system-ui</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
`);
  const { program, id, stacks } = await start(t, { FONTCONFIG_FILE: config });
  assert.deepEqual(stacks, { ui: 'system-ui, sans-serif', mono: '"Cascadia Code", "JetBrains Mono", monospace' });

  const trimmed = await shot(program, id, path.join(dir, 'trimmed.png'), {});
  const asWritten = await shot(program, id, path.join(dir, 'as-written.png'), null);
  assert.equal(differentPixels(trimmed, asWritten), 0);
  // Left out, either would have changed the fonts shown: the engine does use those fonts.
  const cases = [{ '--font-mono': '"JetBrains Mono", monospace', '--font-ui': null },
    { '--font-ui': 'sans-serif', '--font-mono': null }];
  for (const without of cases) {
    const withoutIt = await shot(program, id, path.join(dir, 'without.png'), without);
    assert.ok(differentPixels(withoutIt, asWritten) > 0, `the kept family is not the one shown: ${JSON.stringify(without)}`);
  }
});
