'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const MD = require('../../src/renderer/markdown.js');

test('counts characters in UTF-16 code units and words by the dialect rules', async (t) => {
  const cases = [
    ['', 0, 0],
    [null, 0, 0],
    [undefined, 0, 0],
    ['hello world', 11, 2],
    ['中文字', 3, 3],
    ['ひらがなカタカナ', 8, 8],
    ['한국어 \u3400\u9fa6', 6, 0],
    ['abc中def', 7, 3],
    ['# 标题 and text', 13, 4],
    ['naïve', 5, 2],
    ['- a', 3, 2],
    ["don't it’s foo_bar-baz 42", 25, 4],
    ['😀', 2, 0],
    ['a\r\nb\n', 5, 2],
    ['**bold** [link](http://x.y)', 27, 5],
  ];
  for (const [text, chars, words] of cases) {
    await t.test(JSON.stringify(text), () => assert.deepEqual(MD.stats(text), { chars, words }));
  }
});

test('escapeHtml replaces the five characters in one pass and nothing else', () => {
  assert.equal(MD.escapeHtml(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  assert.equal(MD.escapeHtml('&amp; é\u0000'), '&amp;amp; é\u0000');
  assert.equal(MD.escapeHtml(42), '42');
});
