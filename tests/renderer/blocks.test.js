'use strict';
const { table } = require('./render-table.js');

const code = (content, info) => '<div class="code-wrap">' +
  (info ? `<span class="code-lang">${info}</span>` : '') + `<pre><code>${content}</code></pre></div>`;

table('paragraphs and line endings', [
  ['', ''],
  ['\n\n  \n\t\u3000', ''],
  ['a', '<p>a</p>'],
  ['a\n', '<p>a</p>'],
  ['a\r\nb\rc\r\n', '<p>a<br>b<br>c</p>'],
  ['a\n\nb', '<p>a</p>\n<p>b</p>'],
  ['  a  \nb', '<p>  a  <br>b</p>'],
  ['<b>x</b> & &amp; \\*a\\*', '<p>&lt;b&gt;x&lt;/b&gt; &amp; &amp;amp; \\<em>a\\</em></p>'],
  ['Title\n===', '<p>Title<br>===</p>'],
  ['Title\n---', '<p>Title</p>\n<hr>'],
  ['    indented is not code', '<p>    indented is not code</p>'],
  ['a\n- b', '<p>a</p>\n<ul><li>b</li></ul>'],
  ['a\n      - b', '<p>a</p>\n<ul><li>b</li></ul>'],
  ['a\n> b', '<p>a</p>\n<blockquote><p>b</p></blockquote>'],
  ['a\n# b', '<p>a</p>\n<h1 data-line="1">b</h1>'],
  ['a\n```\nx', '<p>a</p>\n' + code('x')],
  ['a\n***', '<p>a</p>\n<hr>'],
]);

table('headings', [
  ['# a', '<h1 data-line="0">a</h1>'],
  ['###### a', '<h6 data-line="0">a</h6>'],
  ['####### a', '<p>####### a</p>'],
  ['#a', '<p>#a</p>'],
  ['#', '<p>#</p>'],
  ['# ', '<h1 data-line="0"></h1>'],
  ['## ##', '<h2 data-line="0"></h2>'],
  ['# C#', '<h1 data-line="0">C</h1>'],
  ['# a ##  ', '<h1 data-line="0">a</h1>'],
  ['# a # b', '<h1 data-line="0">a # b</h1>'],
  ['#\t*a*', '<h1 data-line="0"><em>a</em></h1>'],
  ['   ### a', '<h3 data-line="0">a</h3>'],
  ['    # a', '<p>    # a</p>'],
  ['x\n\n## a', '<p>x</p>\n<h2 data-line="2">a</h2>'],
  ['a\n\n> x\n> # b', '<p>a</p>\n<blockquote><p>x</p>\n<h1 data-line="3">b</h1></blockquote>'],
  ['- a\n\n  # b', '<ul><li>a<h1 data-line="2">b</h1></li></ul>'],
  ['- a\n  - b\n\n    # h', '<ul><li>a<ul><li>b<h1 data-line="3">h</h1></li></ul></li></ul>'],
]);

table('thematic breaks', [
  ['---', '<hr>'],
  ['***', '<hr>'],
  ['___', '<hr>'],
  ['* * *', '<hr>'],
  ['- - -', '<hr>'],
  [' _ _ _ ', '<hr>'],
  ['   ----', '<hr>'],
  ['    ---', '<p>    ---</p>'],
  ['    - - -', '<ul><li>- -</li></ul>'],
  ['- -', '<ul><li>-</li></ul>'],
  ['-*-', '<p>-*-</p>'],
  ['--', '<p>--</p>'],
]);

table('fenced code', [
  ['```\na\n  b\n```', code('a\n  b')],
  ['```js\n<x> & *y*\n```', code('&lt;x&gt; &amp; *y*', 'js')],
  ['  ``` js  \n*a*\n   ```  ', code('*a*', 'js')],
  ['```<b>\nx\n```', code('x', '&lt;b&gt;')],
  ['```\n```', code('')],
  ['```\na\nb', code('a\nb')],
  ['````\na\n```\n````', code('a\n```')],
  ['```\na\n`````', code('a')],
  ['```\na\n``` x\n```', code('a\n``` x')],
  ['~~~\n```\n~~~', code('```')],
  ['~~~~\na\n~~~~~ ', code('a')],
  ['        ```\n    x\n```', code('    x')],
  ['~~~a b\nx\n~~~', '<p>~~~a b<br>x</p>\n' + code('')],
  ['```a`b\nx', '<p><code></code><code>a</code>b<br>x</p>'],
  ['> ```\n> a\nb', '<blockquote>' + code('a') + '</blockquote>\n<p>b</p>'],
  ['- a\n\n  ```\n  # x\n  ```\n- b', '<ul><li>a' + code('# x') + '</li><li>b</li></ul>'],
]);

table('blockquotes', [
  ['> a\n> b', '<blockquote><p>a<br>b</p></blockquote>'],
  ['> a\nb', '<blockquote><p>a</p></blockquote>\n<p>b</p>'],
  ['> a\n>\n> b', '<blockquote><p>a</p>\n<p>b</p></blockquote>'],
  ['> a\n\n> b', '<blockquote><p>a</p></blockquote>\n<blockquote><p>b</p></blockquote>'],
  ['>> a', '<blockquote><blockquote><p>a</p></blockquote></blockquote>'],
  ['> > a\n> b', '<blockquote><blockquote><p>a</p></blockquote>\n<p>b</p></blockquote>'],
  ['>  a', '<blockquote><p> a</p></blockquote>'],
  ['   > a', '<blockquote><p>a</p></blockquote>'],
  ['    > a', '<p>    &gt; a</p>'],
  ['>', '<blockquote></blockquote>'],
  ['> - a\n>   b', '<blockquote><ul><li>a<p>b</p></li></ul></blockquote>'],
  ['> | a |\n|---|', '<blockquote><p>| a |</p></blockquote>\n<p>|---|</p>'],
]);

const th = (s, a) => `<th${a ? ` style="text-align:${a}"` : ''}>${s}</th>`;
const td = (s, a) => `<td${a ? ` style="text-align:${a}"` : ''}>${s}</td>`;
const tbl = (head, rows) => '<div class="table-wrap"><table><thead><tr>' + head.join('') +
  '</tr></thead><tbody>' + rows.map((r) => '<tr>' + r.join('') + '</tr>').join('') + '</tbody></table></div>';

table('tables', [
  ['| a | b |\n|---|:-:|\n| 1 | 2 |', tbl([th('a'), th('b', 'center')], [[td('1'), td('2', 'center')]])],
  ['a|b|c|d\n:-|:-:|-:|-', tbl([th('a', 'left'), th('b', 'center'), th('c', 'right'), th('d')], [])],
  ['a|b|c\n:-:|-', tbl([th('a', 'center'), th('b'), th('c')], [])],
  ['a|\n|-|:-|', tbl([th('a')], [])],
  ['a|b\n-|-\n|1|\n1|2|3', tbl([th('a'), th('b')], [[td('1'), td('')], [td('1'), td('2')]])],
  ['a|b\n-:|-\n|', tbl([th('a', 'right'), th('b')], [[td('', 'right'), td('')]])],
  ['a|b\n-|-\n1|2\nx', tbl([th('a'), th('b')], [[td('1'), td('2')]]) + '\n<p>x</p>'],
  ['a|b\n-|-\n1|2\n\n3|4', tbl([th('a'), th('b')], [[td('1'), td('2')]]) + '\n<p>3|4</p>'],
  ['a|b\n\n-|-', '<p>a|b</p>\n<p>-|-</p>'],
  ['a|b\n-|x', '<p>a|b<br>-|x</p>'],
  ['a|b\n:|-', '<p>a|b<br>:|-</p>'],
  ['p\na|b\n-|-', '<p>p</p>\n' + tbl([th('a'), th('b')], [])],
  ['- a | b\n--|--', tbl([th('- a'), th('b')], [])],
  ['`a`|*b*|<c>\n-|-|-', tbl([th('<code>a</code>'), th('<em>b</em>'), th('&lt;c&gt;')], [])],
  ['`a|b`|c\n-|-|-', tbl([th('`a'), th('b`'), th('c')], [])],
  ['[x](a|b)\n-|-', tbl([th('[x](a'), th('b)')], [])],
]);

table('block order', [
  ['* * *\n- a', '<hr>\n<ul><li>a</li></ul>'],
  ['# a\n---\n> b', '<h1 data-line="0">a</h1>\n<hr>\n<blockquote><p>b</p></blockquote>'],
]);
