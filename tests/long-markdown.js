// A long Markdown document of mixed blocks for the page and real-window tests of long previews:
// per section a numbered heading, a paragraph, a nested list, a table, a code block and a quote
// (six top-level blocks, 18 lines, about 190 characters and 580 characters of HTML).
'use strict';

function longDocument(sections, name = 'Section') {
  const out = [];
  for (let i = 0; i < sections; i++) {
    out.push(`## ${name} ${i}`, '', `Some *text* with \`code\` and a [link](https://example.com/${i}) 文档 ${i}.`, '',
      '- one\n- two\n  - nested', '', '| a | b |\n|---|--:|\n| 1 | 2 |', '', '```js\nconst x = 1 < 2;\n```', '',
      `> quoted needle ${i}`, '');
  }
  return out.join('\n');
}

module.exports = { longDocument };
