// Makes the realistic long document of the renderer benchmark: a few hundred KB
// of mixed headings, paragraphs with inline formatting, lists, task lists,
// tables, code blocks, quotes and links, the same every time (seeded).
// Run directly to write it to standard output: node bench/render-long-document.js [KB]
'use strict';

const WORDS = ('the editor keeps every document as plain text on disk and renders a preview ' +
  'beside it while you type so that headings lists tables and code read as they will ' +
  'look when shared with others 文档 预览 编辑 保存').split(' ');

function makeLongDocument(targetBytes = 400 * 1024) {
  let seed = 12345;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  };
  const words = (n) => Array.from({ length: n }, () => WORDS[rand(WORDS.length)]).join(' ');
  const inline = () => {
    const parts = [words(4 + rand(8))];
    const extras = [
      () => `**${words(2)}**`, () => `*${words(2)}*`, () => `_${words(1)}_`,
      () => `\`code_${rand(100)}()\``, () => `~~${words(2)}~~`,
      () => `[${words(2)}](https://example.com/${words(1)}?page=${rand(50)}&lang=en)`,
      () => `![diagram ${rand(9)}](images/figure-${rand(40)}.png)`,
      () => `https://docs.example.org/guide/${rand(300)}`, () => `a < b && c > d`,
    ];
    for (let k = rand(4); k >= 0; k--) parts.push(extras[rand(extras.length)](), words(3 + rand(6)));
    return parts.join(' ');
  };
  const blocks = [
    () => `${'#'.repeat(1 + rand(4))} ${words(3 + rand(4))}`,
    () => [inline(), inline(), inline()].slice(0, 1 + rand(3)).join('\n'),
    () => inline(),
    () => Array.from({ length: 3 + rand(5) }, (_, k) =>
      (k % 3 === 2 ? '  - ' : '- ') + inline()).join('\n'),
    () => Array.from({ length: 2 + rand(6) }, (_, k) => `${k + 1}. ${inline()}`).join('\n'),
    () => Array.from({ length: 3 + rand(3) }, (_, k) => `- [${k % 2 ? 'x' : ' '}] ${words(5)}`).join('\n'),
    () => ['| Name | Size | Notes |', '|:-----|-----:|:-----:|']
      .concat(Array.from({ length: 3 + rand(8) }, () => `| \`${words(1)}\` | ${rand(9999)} | ${inline()} |`))
      .join('\n'),
    () => ['```js', 'function render(text) {', '  const lines = text.split("\\n");',
      '  return lines.map((l) => `<p>${l}</p>`).join("");', '}', '```'].join('\n'),
    () => `> ${inline()}\n> ${inline()}\n>\n> - ${words(4)}`,
    () => '---',
  ];
  const out = [];
  let size = 0;
  while (size < targetBytes) {
    const block = blocks[rand(blocks.length)]();
    out.push(block);
    size += Buffer.byteLength(block) + 2;
  }
  return out.join('\n\n') + '\n';
}

module.exports = { makeLongDocument };

if (require.main === module) {
  process.stdout.write(makeLongDocument((Number(process.argv[2]) || 400) * 1024));
}
