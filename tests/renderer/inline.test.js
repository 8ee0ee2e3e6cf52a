'use strict';
const { table: renderTable } = require('./render-table.js');

// Inline rules are checked through one-paragraph documents.
const inParagraph = (html) => `<p>${html}</p>`;
const table = (name, cases) => renderTable(name, cases, inParagraph);

table('raw HTML and character references show as written', [
  ['<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
  ['a & b', 'a &amp; b'],
  ['&copy; &#169;', '&amp;copy; &amp;#169;'],
  ['"q" \'s\'', '&quot;q&quot; &#39;s&#39;'],
  ['\\_a\\_ \\`b', '\\<em>a\\</em> \\`b'],
]);

table('code spans', [
  ['`a`', '<code>a</code>'],
  ['`` a`b ``', '<code>a`b</code>'],
  ['` `', '<code></code>'],
  ['`  a  `', '<code> a </code>'],
  ['a `b\nc` d', 'a <code>b<br>c</code> d'],
  ['``', '<code></code>'],
  ['`a', '`a'],
  ['```a``', '<code>`a</code>'],
  ['`a``b`', '<code>a</code><code>b</code>'],
  ['`*a* _b_ ~~c~~ http://x [l](u)`', '<code>*a* _b_ ~~c~~ http://x [l](u)</code>'],
  ['`<b>&amp;`', '<code>&lt;b&gt;&amp;amp;</code>'],
  ['<`a`>', '&lt;<code>a</code>&gt;'],
]);

table('images', [
  ['![alt](a.png)', '<img src="a.png" alt="alt" loading="lazy">'],
  ['![](a.png)', '<img src="a.png" alt="" loading="lazy">'],
  ['![a](  a.png\t)', '<img src="a.png" alt="a" loading="lazy">'],
  ['![a](b c)', '![a](b c)'],
  ['![a](b "t")', '![a](b &quot;t&quot;)'],
  ['![a]()', '![a]()'],
  ['![a](b)c)', '<img src="b" alt="a" loading="lazy">c)'],
  ['![a](x?a=1&b=2)', '<img src="x?a=1&amp;b=2" alt="a" loading="lazy">'],
  ['![a [b] c](d)', '![a [b] c](d)'],
  ['![*a*](b)', '<img src="b" alt="*a*" loading="lazy">'],
]);

table('links', [
  ['[a](b)', '<a href="b" title="b">a</a>'],
  ['[a]( b )', '<a href="b" title="b">a</a>'],
  ['[a](\nb\n)', '<a href="b" title="b">a</a>'],
  ['[](b)', '[](b)'],
  ['[a](b c)', '[a](b c)'],
  ['[a](b "t")', '[a](b &quot;t&quot;)'],
  ['[a] (b)', '[a] (b)'],
  ['[a](b)c)', '<a href="b" title="b">a</a>c)'],
  ['[a](b&c)', '<a href="b&amp;c" title="b&amp;c">a</a>'],
  ['[*a* __b__](c)', '<a href="c" title="c">*a* __b__</a>'],
  ['[`a`](b)', '<a href="b" title="b"><code>a</code></a>'],
  ['[![i](s)](h)', '<a href="h" title="h"><img src="s" alt="i" loading="lazy"></a>'],
  ['[a\nb](c)', '<a href="c" title="c">a<br>b</a>'],
  ['[x [a](b)', '<a href="b" title="b">x [a</a>'],
  ['[a](http://x.y) b', '<a href="http://x.y" title="http://x.y">a</a> b'],
  ['[docs](./guide/readme.md)', '<a href="./guide/readme.md" title="./guide/readme.md">docs</a>'],
  ['*[a](b)*', '<em><a href="b" title="b">a</a></em>'],
]);

table('bare web addresses', [
  ['see http://a.b/c?d=1&e=2.', 'see <a href="http://a.b/c?d=1&amp;e=2.">http://a.b/c?d=1&amp;e=2.</a>'],
  ['https://x', '<a href="https://x">https://x</a>'],
  ['a\nhttp://x', 'a<br><a href="http://x">http://x</a>'],
  ['HTTP://x Https://y', 'HTTP://x Https://y'],
  ['<http://x>', '&lt;http://x&gt;'],
  ['(http://x) y', '(<a href="http://x">http://x</a>) y'],
  ['(http://x]y', '(<a href="http://x">http://x</a>]y'],
  ['http://x<y', '<a href="http://x&lt;y">http://x&lt;y</a>'],
  ['ahttp://x', 'ahttp://x'],
  ['[http://x]', '[http://x]'],
  ['http:// x', 'http:// x'],
  ['ftp://x', 'ftp://x'],
  ['http://a_b_c*d*', '<a href="http://a_b_c*d*">http://a_b_c*d*</a>'],
  ['x http://a http://b', 'x <a href="http://a">http://a</a> <a href="http://b">http://b</a>'],
]);

table('emphasis', [
  ['***a***', '<strong><em>a</em></strong>'],
  ['**a**', '<strong>a</strong>'],
  ['__a__', '<strong>a</strong>'],
  ['x __a__', 'x <strong>a</strong>'],
  ['x__a__', 'x__a__'],
  ['*a*', '<em>a</em>'],
  ['_a_', '<em>a</em>'],
  ['~~a~~', '<del>a</del>'],
  ['a*b*c', 'a<em>b</em>c'],
  ['2 * 3 * 4', '2 <em> 3 </em> 4'],
  ['** a **', '<strong> a </strong>'],
  ['my_var_name and file_name.md', 'my_var_name and file_name.md'],
  ['_a_b', '<em>a</em>b'],
  ['(_a_)', '(<em>a</em>)'],
  ['*a\nb*', '*a<br>b*'],
  ['**a\nb**', '**a<br>b**'],
  ['__a\nb__', '__a<br>b__'],
  ['_a\nb_', '_a<br>b_'],
  ['~~a\nb~~', '~~a<br>b~~'],
  ['a **** b ~~~~ c', 'a **** b ~~~~ c'],
  ['**a*', '**a*'],
  ['*a **b** c*', '<em>a <strong>b</strong> c</em>'],
  ['***a** b*', '<em><strong>a</strong> b</em>'],
  ['~~*a*~~ **`b`**', '<del><em>a</em></del> <strong><code>b</code></strong>'],
  ['a **b** _c_ ~~d~~ `e`', 'a <strong>b</strong> <em>c</em> <del>d</del> <code>e</code>'],
]);
