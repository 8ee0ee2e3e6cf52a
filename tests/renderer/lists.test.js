'use strict';
const { table } = require('./render-table.js');

table('items and the lists they form', [
  ['- a\n- b', '<ul><li>a</li><li>b</li></ul>'],
  ['- a\n* b\n+ c', '<ul><li>a</li><li>b</li><li>c</li></ul>'],
  ['1. a\n2) b\n7. c', '<ol><li>a</li><li>b</li><li>c</li></ol>'],
  ['3. a\n1. b', '<ol start="3"><li>a</li><li>b</li></ol>'],
  ['0. a', '<ol start="0"><li>a</li></ol>'],
  ['007) a', '<ol start="7"><li>a</li></ol>'],
  ['123456789. a', '<ol start="123456789"><li>a</li></ol>'],
  ['1234567890. a', '<p>1234567890. a</p>'],
  ['-a', '<p>-a</p>'],
  ['- ', '<ul><li></li></ul>'],
  ['      - a', '<ul><li>a</li></ul>'],
  ['- a\n1. b', '<ul><li>a</li></ul>\n<ol><li>b</li></ol>'],
  [' - a\n- b', '<ul><li>a</li></ul>\n<ul><li>b</li></ul>'],
  ['- a\n\n- b', '<ul><li>a</li></ul>\n<ul><li>b</li></ul>'],
  ['1. a\n\n2. b', '<ol><li>a</li></ol>\n<ol start="2"><li>b</li></ol>'],
  ['- a\n\n', '<ul><li>a</li></ul>'],
]);

table('an item line is inline text only', [
  ['- - a', '<ul><li>- a</li></ul>'],
  ['- # a', '<ul><li># a</li></ul>'],
  ['- > a', '<ul><li>&gt; a</li></ul>'],
  ['-   *a*  ', '<ul><li><em>a</em>  </li></ul>'],
]);

table('child lines and nesting', [
  ['- a\nb', '<ul><li>a</li></ul>\n<p>b</p>'],
  ['- a\n  b', '<ul><li>a<p>b</p></li></ul>'],
  ['- a\n  b\n  c', '<ul><li>a<p>b<br>c</p></li></ul>'],
  ['10. a\n  b', '<ol start="10"><li>a<p>b</p></li></ol>'],
  ['-\ta\n\tb', '<ul><li>a<p>b</p></li></ul>'],
  ['- a\n - b', '<ul><li>a<ul><li>b</li></ul></li></ul>'],
  ['- a\n  - b\n- c', '<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>'],
  ['- a\n  1. b\n  2. c', '<ul><li>a<ol><li>b</li><li>c</li></ol></li></ul>'],
  ['- a\n  > q', '<ul><li>a<blockquote><p>q</p></blockquote></li></ul>'],
  ['- a\n  b|c\n  -|-', '<ul><li>a<div class="table-wrap"><table><thead><tr><th>b</th><th>c</th></tr></thead>' +
    '<tbody></tbody></table></div></li></ul>'],
]);

table('blank lines inside and after items', [
  ['- a\n\n  b', '<ul><li>a<p>b</p></li></ul>'],
  ['- a\n\n\n  b\n- c', '<ul><li>a<p>b</p></li><li>c</li></ul>'],
  ['- a\n  b\n\n  c', '<ul><li>a<p>b</p>\n<p>c</p></li></ul>'],
  ['- a\n\n - b', '<ul><li>a<ul><li>b</li></ul></li></ul>'],
  ['- a\n\n b', '<ul><li>a</li></ul>\n<p> b</p>'],
  ['- a\n\n  \n', '<ul><li>a</li></ul>'],
]);

table('task items', [
  ['- [ ] a', '<ul><li class="task-item"><input type="checkbox" disabled> a</li></ul>'],
  ['- [x] a', '<ul><li class="task-item"><input type="checkbox" disabled checked> a</li></ul>'],
  ['- [X]   *a*', '<ul><li class="task-item"><input type="checkbox" disabled checked> <em>a</em></li></ul>'],
  ['- [x] ', '<ul><li class="task-item"><input type="checkbox" disabled checked> </li></ul>'],
  ['- [x]', '<ul><li>[x]</li></ul>'],
  ['- [y] a', '<ul><li>[y] a</li></ul>'],
  ['- [x]a', '<ul><li>[x]a</li></ul>'],
  ['1. [ ] a\n2. b', '<ol><li class="task-item"><input type="checkbox" disabled> a</li><li>b</li></ol>'],
  ['- [x] a\n  - [ ] b', '<ul><li class="task-item"><input type="checkbox" disabled checked> a' +
    '<ul><li class="task-item"><input type="checkbox" disabled> b</li></ul></li></ul>'],
]);
