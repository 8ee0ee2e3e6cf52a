'use strict';
// Faults that a literal reading of the rules would have, and how they are mended.
const test = require('node:test');
const assert = require('node:assert/strict');
const MD = require('../../src/renderer/markdown.js');
const { htmlProblems } = require('./html-check.js');

const { table } = require('./render-table.js');

const img = (src, alt) => `<img src="${src}" alt="${alt}" loading="lazy">`;

table('an address never holds a parked piece, so no markup lands in an attribute', [
  ['[a](![x](y))', `<p>[a](${img('y', 'x')})</p>`],
  ['[a](`b`)', '<p>[a](<code>b</code>)</p>'],
  ['[a](x`b`)', '<p>[a](x<code>b</code>)</p>'],
  ['![a](x`"onerror="b`)', '<p>![a](x<code>&quot;onerror=&quot;b</code>)</p>'],
  ['http://x![a](b)', `<p><a href="http://x">http://x</a>${img('b', 'a')}</p>`],
  ['http://x`y`', '<p><a href="http://x">http://x</a><code>y</code></p>'],
  ['[a](http://x`y`)', '<p>[a](<a href="http://x">http://x</a><code>y</code>)</p>'],
]);

table('U+0000 in a document is shown as U+FFFD and never acts as a placeholder', [
  ['a\u00000\u0000b', '<p>a\ufffd0\ufffdb</p>'],
  ['`x`\u00000\u0000\u00000\u0000', '<p><code>x</code>\ufffd0\ufffd\ufffd0\ufffd</p>'],
  ['[\u00000\u0000](x) `c`', '<p><a href="x" title="x">\ufffd0\ufffd</a> <code>c</code></p>'],
  ['![\u00001\u0000](x)`c`', `<p>${img('x', '\ufffd1\ufffd')}<code>c</code></p>`],
  ['# \u00000\u0000 *a*', '<h1 data-line="0">\ufffd0\ufffd <em>a</em></h1>'],
]);

test('restoring never multiplies the output', () => {
  const md = '[`a` ![b](c)](d) '.repeat(2000) + '\u00000\u0000'.repeat(2000);
  const out = MD.render(md);
  assert.equal(out.split('<code>').length - 1, 2000);
  assert.equal(out.split('<img').length - 1, 2000);
  assert.ok(out.length < md.length * 8);
});

table('alt text is plain text: code shows as its text and a line break as a space', [
  ['![`a` b](c)', `<p>${img('c', 'a b')}</p>`],
  ['![x `<b>`](c)', `<p>${img('c', 'x &lt;b&gt;')}</p>`],
  ['![a\nb](c)', `<p>${img('c', 'a b')}</p>`],
  ['![`a\nb`](c)', `<p>${img('c', 'a b')}</p>`],
  ['[![`a`](b)](c)', `<p><a href="c" title="c">${img('b', 'a')}</a></p>`],
]);

test('quotes nest up to 64 levels; deeper markers stay as text', () => {
  const at64 = MD.render('>'.repeat(64) + ' a');
  assert.equal(at64, '<blockquote>'.repeat(64) + '<p>a</p>' + '</blockquote>'.repeat(64));
  const at65 = MD.render('>'.repeat(65) + ' a');
  assert.equal(at65, '<blockquote>'.repeat(64) + '<p>&gt; a</p>' + '</blockquote>'.repeat(64));
});

test('lists nest up to 64 levels; deeper items join a paragraph as text', () => {
  const lines = Array.from({ length: 70 }, (_, k) => '  '.repeat(k) + '- x' + k);
  const out = MD.render(lines.join('\n'));
  assert.equal(out.split('<ul>').length - 1, 64);
  assert.match(out, /<li>x63<p>- x64<br>  - x65<br>    - x66<br>      - x67<br>        - x68<br>          - x69<\/p><\/li>/);
  assert.deepEqual(htmlProblems(out), []);
});

test('a document nested far deeper than the call stack allows still renders', () => {
  const deepQuote = MD.render('> '.repeat(100000) + 'x');
  assert.equal(deepQuote.split('<blockquote>').length - 1, 64);
  const deepList = MD.render(Array.from({ length: 5000 }, (_, k) => ' '.repeat(k) + '- x').join('\n'));
  assert.equal(deepList.split('<ul>').length - 1, 64);
  const mixed = MD.render(Array.from({ length: 3000 }, (_, k) => '> '.repeat(k % 200) + '- x').join('\n'));
  assert.equal(typeof mixed, 'string');
});

test('a wide table is capped at 100 columns and pads short rows with plain empty cells', () => {
  const header = '|' + Array.from({ length: 300 }, (_, k) => 'h' + k).join('|') + '|';
  const out = MD.render(header + '\n' + '|:-:'.repeat(300) + '|\n|*a*|\n|');
  const rows = out.match(/<tr>.*?<\/tr>/g);
  assert.equal(rows.length, 3);
  for (const row of rows) assert.equal(row.match(/<t[hd][ >]/g).length, 100);
  assert.ok(rows[0].endsWith('<th style="text-align:center">h99</th></tr>'));
  assert.ok(rows[1].startsWith('<tr><td style="text-align:center"><em>a</em></td><td style="text-align:center"></td>'));
  assert.equal(rows[2], '<tr>' + '<td style="text-align:center"></td>'.repeat(100) + '</tr>');
});

test('empty emphasis is no emphasis: a lone run of delimiters stays text', () => {
  for (const md of ['a **** b', 'a ____ b', 'a ~~~~ b', 'a ****** b', 'a ** b', 'a __ b']) {
    assert.equal(MD.render(md), `<p>${md}</p>`);
  }
});
