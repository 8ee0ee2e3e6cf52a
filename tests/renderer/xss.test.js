'use strict';
// Every output is read the way a browser tokenizer reads it: only the
// renderer's own tags and attributes may appear, no event handler, `style`
// only as a text alignment and no address that a browser would run.
const test = require('node:test');
const assert = require('node:assert/strict');
const MD = require('../../src/renderer/markdown.js');
const { htmlProblems } = require('./html-check.js');

const PAYLOAD = { javascript: 'alert(1)', vbscript: 'msgbox(1)', data: 'text/html;base64,PHNjcmlwdD4=' };

// Spellings of a scheme that browsers (or old ones) may still read as the scheme.
const SPELLINGS = [
  (s) => s,
  (s) => s.toUpperCase(),
  (s) => s.replace(/./g, (c, i) => (i % 2 ? c.toUpperCase() : c)),
  (s) => `&#${s.charCodeAt(0)};${s.slice(1)}`,
  (s) => `&#x${s.charCodeAt(0).toString(16)};${s.slice(1)}`,
  (s) => `&#0000${s.charCodeAt(0)}${s.slice(1)}`,
  (s) => `${s}&#58;`,
  (s) => `${s}&colon;`,
  (s) => `${s.slice(0, 2)}&Tab;${s.slice(2)}`,
  (s) => `${s.slice(0, 2)}&#x09;${s.slice(2)}`,
  (s) => `${s}%3A`,
  ...['\u0000', '\u0001', '\u0008', '\u000b', '\u000c', '\u001f', '\u007f'].flatMap((c) => [
    (s) => c + s,
    (s) => s.slice(0, 2) + c + s.slice(2),
    (s) => s + c,
  ]),
  ...['\t', '\n', '\r', ' ', '\u00a0', '\u1680', '\u2000', '\u200a', '\u200b', '\u2028', '\u2029',
    '\u202f', '\u205f', '\u3000', '\ufeff'].flatMap((c) => [
    (s) => c + s,
    (s) => s.slice(0, 3) + c + s.slice(3),
    (s) => s + c,
  ]),
];

// The documents that put one spelling into links, images, linked images,
// padded addresses and bare text, for each unsafe scheme.
function schemeDocuments(spell) {
  const docs = [];
  for (const scheme of Object.keys(PAYLOAD)) {
    const spelled = spell(scheme);
    const url = /(:|%3A|&#58;|&colon;)$/.test(spelled) ? spelled + PAYLOAD[scheme] : spelled + ':' + PAYLOAD[scheme];
    docs.push(`[a](${url})`, `![a](${url})`, `[![a](${url})](${url})`, `[a](  ${url}  )`, `x ${url} y`);
  }
  return docs;
}

const OTHER_VECTORS = [
  '<script>alert(1)</script>',
  '<img src=x onerror=alert(1)>',
  '<a href="javascript:alert(1)">x</a>',
  '<svg/onload=alert(1)>',
  '<iframe src=javascript:alert(1)></iframe>',
  '<!-- x --><style>*{}</style><?x?>',
  '<<script>>',
  '[a](x"onmouseover="alert(1))',
  "[a](x'onmouseover='alert(1))",
  '[a](x"><script>alert(1)</script>)',
  '![x" onerror="alert(1)](y)',
  "![x' onerror='alert(1)](y)",
  '![x](y"onerror="alert(1))',
  '![a](x>)<img src=x onerror=alert(1)>',
  '![`"` onerror=alert(1)](y)',
  '[<img src=x onerror=alert(1)>](y)',
  '[a](![x](y"onerror=alert(1)))',
  '[a](`"onerror=x`)',
  'http://x"onmouseover="alert(1)',
  "http://x'onmouseover='alert(1)",
  'http://x![a"onerror=alert(1)](y)',
  'http://x`"onmouseover=alert(1)`',
  '*<b onmouseover=alert(1)>*',
  '- [x] <img src=x onerror=alert(1)>',
  '# <h1 onclick=alert(1)>',
  '```"onmouseover=alert(1)\nx\n```',
  '```</span><script>\n</code></pre><script>alert(1)</script>\n```',
  '| <td style="x"> | b |\n|:-:|--|\n| style="color:red" | <th onclick=x> |',
  '&lt;script&gt; &#60;script&#62; &#x3C;img src=x onerror=alert(1)&#x3E;',
  'a\u0000script\u00000\u0000 [x](\u00000\u0000) ![\u00000\u0000](y)',
];

function assertSafe(md) {
  const html = MD.render(md);
  assert.deepEqual(htmlProblems(html), [], `${JSON.stringify(md)} gave ${html}`);
}

test('raw HTML and attribute break-outs produce no foreign tag, handler or style', async (t) => {
  for (const md of OTHER_VECTORS) await t.test(JSON.stringify(md), () => assertSafe(md));
});

test('no spelling of javascript:, vbscript: or data: survives as an active address', async (t) => {
  for (const spell of SPELLINGS) {
    await t.test(JSON.stringify(spell('javascript')), () => schemeDocuments(spell).forEach(assertSafe));
  }
});

test('unsafe schemes become "#" in href and src, and the title keeps the address as written', () => {
  assert.equal(MD.render('[a](JaVaScRiPt:alert(1))'), '<p><a href="#" title="JaVaScRiPt:alert(1">a</a>)</p>');
  assert.equal(MD.render('![a](java\u0001script:x)'), '<p><img src="#" alt="a" loading="lazy"></p>');
  assert.equal(MD.render('[a](\u001fdata:x)'), '<p><a href="#" title="\u001fdata:x">a</a></p>');
  assert.equal(MD.render('[a](javascript&#58;x)'),
    '<p><a href="javascript&amp;#58;x" title="javascript&amp;#58;x">a</a></p>');
  assert.equal(MD.render('[a](./data:x)'), '<p><a href="./data:x" title="./data:x">a</a></p>');
});

test('the checker itself rejects what a browser would run', () => {
  const bad = [
    '<script>x</script>',
    '<p onclick="x">a</p>',
    '<img src=x onerror=alert(1)>',
    '<a href="javascript:x">a</a>',
    '<a href="\u0001 JavaScript:x">a</a>',
    '<a href="java\tscript:x">a</a>',
    '<a href="&#106;avascript:x">a</a>',
    '<img src="data:x" alt="" loading="lazy">',
    '<td style="color:red">a</td>',
    '<a href="x" title="y" target="_blank">a</a>',
    '<p>a < b</p>',
    '<p>a &copy; b</p>',
  ];
  for (const html of bad) assert.notDeepEqual(htmlProblems(html), [], html);
  assert.deepEqual(htmlProblems(MD.render('# a\n\n- [x] b\n\n| c |\n|:-|\n\n```js\nd\n```\n\n[e](f) ![g](h)')), []);
});
