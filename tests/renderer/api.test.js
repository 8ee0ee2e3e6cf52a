'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadRenderer } = require('./load-renderer.js');

test('loading the script defines only MD, with exactly render, renderBlocks, fenceParts, stats and escapeHtml', () => {
  const context = loadRenderer();
  assert.deepEqual(Object.keys(context), ['MD']);
  assert.deepEqual(Object.keys(context.MD).sort(), ['escapeHtml', 'fenceParts', 'render', 'renderBlocks', 'stats']);
  assert.ok(Object.isFrozen(context.MD));
});

test('renders without generating code from strings, as the page policy demands', () => {
  const { MD } = loadRenderer();
  assert.equal(MD.render('# a\n\n*b* [c](d)'), '<h1 data-line="0">a</h1>\n<p><em>b</em> <a href="d" title="d">c</a></p>');
});

test('an absent value renders as the empty text and other values as their text form', () => {
  const { MD } = loadRenderer();
  assert.equal(MD.render(null), '');
  assert.equal(MD.render(undefined), '');
  assert.equal(MD.render(42), '<p>42</p>');
  assert.equal(MD.render(false), '<p>false</p>');
});

test('the same text always gives the same HTML', () => {
  const { MD } = loadRenderer();
  const doc = '# t\n\n- a\n- [x] b\n\n| a |\n|:-:|\n| `c` |\n\n```\nx\n```';
  assert.equal(MD.render(doc), MD.render(doc));
});

test('renderBlocks gives the top-level blocks of render one by one, lines counted from a base, and stops where asked', () => {
  const { MD } = loadRenderer();
  const lines = ['', '# a', 'p1', 'p2', '', '- x', '', '> q'];
  const all = MD.renderBlocks(lines, 10, null);
  assert.equal(all.blocks.join('\n'), MD.render('\n'.repeat(10) + lines.join('\n')));
  assert.deepEqual([[...all.starts], all.end], [[11, 12, 15, 17], 18]);
  const asked = [];
  const part = MD.renderBlocks(lines, 10, (i) => {
    asked.push(i);
    return i === 5;
  });
  assert.deepEqual([asked, [...part.starts], part.end, [...part.blocks]], [[2, 5], [11, 12], 15, [...all.blocks].slice(0, 2)]);
});

test('fenceParts put together with the content escaped in runs of lines give the fence as render gives it', () => {
  const { MD } = loadRenderer();
  // [opening line, content lines, closing line or null: open to the end]
  const cases = [
    ['```js', ['a < b && c', '', '"q" \'s\''], '```'],
    ['~~~~', ['~~~', '```', 'x'], '~~~~~'],
    ['  ```', ['<tag>', '  indented'], '   ```  '],
    ['```', [], '```'],
    ['``` <x>', ['only'], null],
    ['```', ['a', '', 'b', ''], null],
  ];
  for (const [open, content, close] of cases) {
    const fence = MD.fenceParts(open);
    const lines = [...content, ...(close === null ? [] : [close, 'after'])];
    const end = lines.findIndex((l) => fence.closes(l));
    assert.equal(end, close === null ? -1 : content.length, open);
    for (const cut of [0, 1, 2]) {
      const runs = cut && cut < content.length ? [content.slice(0, cut), content.slice(cut)] : [content];
      const html = fence.head + runs.map((r) => MD.escapeHtml(r.join('\n'))).join('\n') + fence.tail;
      assert.equal(html, MD.renderBlocks([open, ...lines], 0, null).blocks[0], `${open} cut ${cut}`);
    }
  }
  assert.equal(MD.fenceParts('``'), null);
  assert.equal(MD.fenceParts('``` two words'), null);
});
