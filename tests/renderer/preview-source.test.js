// The preview's source renders an edited text again only around the change: whatever the edit, its
// blocks joined are exactly the whole render of the new text, the blocks before the change are the
// old ones, and the word count follows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { loadRenderer } = require('./load-renderer.js');

const APP = path.join(__dirname, '..', '..', 'src', 'renderer', 'app');

// The page's source file, with the helpers it uses, in the renderer's context, as the page loads them.
function loadSource() {
  const context = loadRenderer();
  Object.assign(context, { TextEncoder, TextDecoder });
  // Every render counts as long, so that any source may be kept compact.
  vm.runInContext('const WINDOW_FROM_CHARS = 0;', context);
  for (const file of ['00-common.js', '21-preview-source.js', '21-preview-blocks.js']) {
    const where = path.join(APP, file);
    vm.runInContext(fs.readFileSync(where, 'utf8'), context, { filename: where });
  }
  return vm.runInContext('({ MD, startSourceUpdate, runSourceUpdate, compactSource })', context);
}

const { MD, startSourceUpdate, runSourceUpdate, compactSource } = loadSource();

// Renders `text` after `prev`; `splitChars` the text split ahead at first, `budget` the blocks per
// slice (0: all in one go).
function update(prev, text, splitChars, budget = 0) {
  const job = startSourceUpdate(prev, text, splitChars);
  if (!budget) {
    runSourceUpdate(job);
  } else {
    let left = budget;
    const more = () => left-- > 0;
    while (!runSourceUpdate(job, more)) left = budget;
  }
  return job;
}

function assertExact(job, text, what) {
  assert.equal(job.source.blocks.join('\n'), MD.render(text), what);
  assert.equal(job.source.htmlLength, MD.render(text).length, what);
  assert.equal(job.source.words, MD.stats(text).words, what);
  // Blocks kept compact are rendered again one at a time when read.
  const { blocks } = job.source;
  if (blocks.heldAsText) MD.renderBlocks(blocks.text.split('\n'), 0).blocks.forEach((html, k) => assert.equal(blocks.at(k), html, `${what}, block ${k}`));
}

const BASE = [
  'lead-in', '', '# Title', '', 'intro line one', 'intro line two', '', '- one', '- two', '  - nested', '',
  '> quote one', '> quote two', '', 'p', 'x | y', '|---|---|', '| 1 | 2 |', '', '```js', 'const a = 1;', '```', '',
  '## Middle', '', 'plain', '', '1. first', '2. second', '', '## End', '', 'last',
].join('\n');

// [what, text to replace (first occurrence), its replacement]
const EDITS = [
  ['a letter inside a paragraph', 'intro line one', 'intro line one!'],
  ['a paragraph split', 'intro line one\n', 'intro line one\n\n'],
  ['a blank line removed, joining blocks', 'plain\n\n1.', 'plain\n1.'],
  ['a table separator broken: the paragraph above takes the header line', '|---|---|', 'not a separator'],
  ['a fence opened above everything', 'lead-in', '```\nlead-in'],
  ['a closing fence removed', 'const a = 1;\n```\n', 'const a = 1;\n'],
  ['a link reference definition added', '## End', '[ref]: http://example.com\n\n## End'],
  ['a list continued', '- two\n', '- two\n  more of two\n- three\n'],
  ['a quote continued', '> quote two', '> quote two\n> quote three'],
  ['a heading level changed', '## Middle', '### Middle'],
  ['lines added at the start', 'lead-in', 'a\n\nb\n\nlead-in'],
  ['the first line removed', 'lead-in\n', ''],
  ['the last character removed', 'last', 'las'],
  ['CR LF and lone CR line breaks typed', 'plain', 'pl\r\nai\rn'],
  ['everything removed', BASE, ''],
];

test('each kind of edit gives exactly the whole render, keeps the blocks before it and renders few again', () => {
  const old = update(null, BASE).source;
  // Kept compact, every block rendered again alone is the same (a paragraph above a table reads
  // the line after the table's first).
  const compact = compactSource(old);
  assertExact({ source: compact }, BASE, 'kept compact');
  // A block of more than 64 K characters stays a text, the others do not.
  const longFence = `\`\`\`\n${'x'.repeat(70000)}\n\`\`\`\n\npara`;
  const fenced = compactSource(update(null, longFence).source);
  assert.deepEqual([fenced.blocks.heldAsText(0), fenced.blocks.heldAsText(1)], [true, false]);
  assertExact({ source: fenced }, longFence, 'a long code block kept compact');
  for (const [what, from, to] of EDITS) {
    const text = BASE.replace(from, to);
    for (const splitChars of [8, 65536]) {
      const job = update(old, text, splitChars);
      assertExact(job, text, `${what} (split ${splitChars})`);
      assertExact(update(compact, text, splitChars), text, `${what} (split ${splitChars}, from the compact blocks)`);
      const { from: first, oldTo, newTo } = job.change;
      for (let k = 0; k < first; k++) assert.equal(job.source.blocks[k], old.blocks[k], what);
      if (what === 'a letter inside a paragraph') assert.deepEqual([oldTo - first, newTo - first], [2, 2], what);
    }
  }
});

test('an edit far from the blocks changes only the heading line numbers after it', () => {
  const long = Array.from({ length: 200 }, (_, i) => `## Heading ${i}\n\nparagraph ${i}\n`).join('\n');
  const old = update(null, long).source;
  const text = long.replace('paragraph 10\n', 'paragraph 10\nmore\n\nnew\n');
  const job = update(old, text);
  assertExact(job, text, 'lines added');
  assert.ok(job.change.newTo - job.change.from <= 4, JSON.stringify(job.change));
  assert.equal(job.change.shift, 3);
  const line = long.split('\n').indexOf('## Heading 60');
  const before = old.blocks.slice().indexOf(`<h2 data-line="${line}">Heading 60</h2>`);
  assert.ok(before > 0);
  assert.equal(job.source.blocks.at(before + 1), `<h2 data-line="${line + 3}">Heading 60</h2>`);
});

test('a fence left open near the top of a long text is rendered a part at a time, in an edit and in a first render', () => {
  const long = Array.from({ length: 3000 }, (_, i) => (i % 40 === 0 ? `## H ${i}` : `line <${i}> & "q"`)).join('\n');
  const open = '```js\n' + long;
  // [what, text before, text after]
  const cases = [
    ['opened at the top', long, open],
    ['opened after a paragraph', long, long.replace('line <1> & "q"', '~~~~')],
    ['closed far down', open, open.replace('line <2500> & "q"', '```')],
    ['a letter typed inside it', open, open.replace('line <1500>', 'line <1500>x')],
  ];
  for (const [what, before, text] of cases) {
    // From blocks held as texts, from blocks kept compact (the new ones noted as they come), and nothing.
    for (const prev of [update(null, before).source, compactSource(update(null, before).source), null]) {
      // A part of the text per slice: no slice renders more than a few hundred characters.
      const job = startSourceUpdate(prev, text, 256);
      let slices = 0;
      while (!runSourceUpdate(job, () => slices++ % 2 === 0));
      assertExact(job, text, `${what}${prev ? '' : ', first render'}`);
      assert.ok(slices > text.length / 1024, `${what}: ${slices} slices`);
    }
  }
});

test('a first render longer than a group of flat blocks, in slices, gives exactly the whole render', () => {
  const text = Array.from({ length: 2000 }, (_, i) => BASE.replace('Title', `Title ${i}`)).join('\n\n');
  assert.ok(MD.render(text).length > 2 * 262144);
  assertExact(update(null, text, 4096, 7), text, 'first render in slices');
});

test('random edits and first renders, split short and in slices of a few blocks, always give the whole render', () => {
  const pieces = ['# h', '## two', 'para', 'more *em*', '', '', '- item', '  - sub', '1. one', '> quote', '>', '```',
    '```js', '~~~', '| a | b |', '|---|---|', '| c | d |', '---', '    code?', '- [ ] task', '[x]: http://a', 'text | pipe',
    '  ', '2) two', '> - q item', '> # qh', '|:-:|', '文档 words'];
  const inserts = ['x', '\n', '#', ' ', '`', '|', '-', '>', '\n\n', '```\n', '\r\n'];
  let seed = 20261213;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  };
  for (let round = 0; round < 120; round++) {
    let text = Array.from({ length: 5 + rand(50) }, () => pieces[rand(pieces.length)]).join('\n');
    let source = update(null, text).source;
    // A first render, split short and in slices, as a long document's load runs it.
    assertExact(update(null, text, 1 + rand(40), 1 + rand(3)), text, `round ${round}, first render: ${JSON.stringify(text)}`);
    for (let e = 0; e < 25; e++) {
      const lines = text.split('\n');
      const at = rand(text.length + 1);
      switch (rand(5)) {
        case 0: text = text.slice(0, at) + inserts[rand(inserts.length)] + text.slice(at); break;
        case 1: text = text.slice(0, at) + text.slice(at + 1 + rand(8)); break;
        case 2: lines.splice(rand(lines.length), 0, pieces[rand(pieces.length)]); text = lines.join('\n'); break;
        case 3: lines.splice(rand(lines.length), 1 + rand(3)); text = lines.join('\n'); break;
        default: lines[rand(lines.length)] = pieces[rand(pieces.length)]; text = lines.join('\n');
      }
      const job = update(source, text, 1 + rand(40), rand(3));
      assertExact(job, text, `round ${round}, edit ${e}: ${JSON.stringify(text)}`);
      // Every other round the edits go on from the blocks kept compact.
      source = round % 2 ? compactSource(job.source) : job.source;
      if (round % 2) {
        const what = `round ${round}, edit ${e}, compact: ${JSON.stringify(text)}`;
        assertExact({ source }, text, what);
        // A run of blocks, rendered again.
        const want = update(null, text).source.blocks;
        const from = rand(want.length + 1);
        const to = from + rand(want.length + 1 - from);
        assert.deepEqual(source.blocks.slice(from, to), want.slice(from, to), `${what}, blocks ${from} to ${to}`);
      }
    }
  }
});
