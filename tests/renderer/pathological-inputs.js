// Inputs that make naive Markdown scanners take quadratic time or hang: each
// `make(size)` returns a text of about `size` characters. Shared by the hang
// guard test and by bench/render.js, which measures how each one scales.
'use strict';

function fill(size, unit) {
  return unit.repeat(Math.max(1, Math.ceil(size / unit.length))).slice(0, size);
}

// Lines whose depth climbs from 1 to `top` and starts again, until `size` is reached.
function sawtooth(size, top, lineOf) {
  const lines = [];
  let total = 0;
  for (let i = 0; total < size; i++) {
    const line = lineOf((i % top) + 1);
    lines.push(line);
    total += line.length + 1;
  }
  return lines.join('\n');
}

function oneLine(text) {
  return text.replace(/\n/g, ' ');
}

const PATHOLOGICAL = [
  { name: 'nested open brackets', make: (n) => fill(n, '[') },
  { name: 'nested brackets closed at the end', make: (n) => fill(n / 2, '[') + fill(n / 2, ']') },
  { name: 'bracket pairs without addresses', make: (n) => fill(n, '[a]') },
  { name: 'unclosed links', make: (n) => fill(n, '[a](') },
  { name: 'unclosed images', make: (n) => fill(n, '![a](') },
  { name: 'one unclosed link with a long address', make: (n) => '[a](' + fill(n, 'x') },
  { name: 'unclosed links chained inside one address', make: (n) => fill(n, '[a](x') },
  { name: 'unclosed images chained inside one address', make: (n) => fill(n, '![a](x') },
  { name: 'link openers then spaces without a closer', make: (n) => fill(n, '[a](   ') },
  { name: 'labels opened inside labels', make: (n) => fill(n, '[a') + '](b)' },
  { name: 'one long backtick run', make: (n) => fill(n, '`') },
  { name: 'backtick runs of rising length', make: (n) => oneLine(sawtooth(n, 400, (k) => '`'.repeat(k) + 'a')) },
  { name: 'backtick runs of falling length', make: (n) => oneLine(sawtooth(n, 400, (k) => '`'.repeat(401 - k) + 'a')) },
  { name: 'single and double backticks alternating', make: (n) => fill(n, '`a``b') },
  { name: 'asterisk run', make: (n) => fill(n, '*') },
  { name: 'underscore run', make: (n) => fill(n, '_') },
  { name: 'tilde run', make: (n) => fill(n, '~') },
  { name: 'asterisks between words', make: (n) => fill(n, '*a ') },
  { name: 'double asterisks between words', make: (n) => fill(n, '**a ') },
  { name: 'underscores after spaces', make: (n) => fill(n, ' _a') },
  { name: 'emphasis openers across line breaks', make: (n) => fill(n, '*a\n**b\n_c\n') },
  { name: 'bare address openers', make: (n) => fill(n, ' http://') },
  { name: 'one long bare address', make: (n) => 'http://' + fill(n, 'a.') },
  { name: 'deep quote on one line', make: (n) => fill(n, '>') + ' x', nesting: true },
  { name: 'deep spaced quote on one line', make: (n) => fill(n, '> ') + 'x', nesting: true },
  { name: 'deep quotes line by line', make: (n) => sawtooth(n, 300, (k) => '>'.repeat(k) + ' x'), nesting: true },
  { name: 'list markers on one line', make: (n) => fill(n, '- ') + 'x', nesting: true },
  { name: 'ordered markers on one line', make: (n) => fill(n, '1. ') + 'x', nesting: true },
  { name: 'deep lists line by line', make: (n) => sawtooth(n, 300, (k) => '  '.repeat(k - 1) + '- x'), nesting: true },
  { name: 'quotes and lists interleaved line by line', make: (n) => sawtooth(n, 200, (k) => '> '.repeat(k) + '- x'), nesting: true },
  { name: 'list item followed by blank lines', make: (n) => '- a\n' + fill(n, '\n') + '  b' },
  { name: 'list items separated by blank runs', make: (n) => fill(n, '- a\n\n\n') },
  { name: 'heading followed by spaces', make: (n) => '# a' + fill(n, ' ') + 'b' },
  { name: 'heading tail of spaced number signs', make: (n) => '# a' + fill(n, ' #') + ' x' },
  { name: 'heading of spaces only', make: (n) => '######' + fill(n, ' ') },
  { name: 'fence followed by spaces and two words', make: (n) => '```' + fill(n, ' ') + 'a b' },
  { name: 'fence info followed by spaces', make: (n) => '~~~ a' + fill(n, ' ') + 'x' },
  { name: 'unclosed fence with near-closing lines', make: (n) => '````\n' + fill(n, '``` x\n') },
  { name: 'indentation before a list marker', make: (n) => fill(n, ' ') + '- x' },
  { name: 'thematic break almost', make: (n) => fill(n, '- ') + 'x\n' + fill(n / 2, '* ') + '_' },
  {
    name: 'many bar rows under a wide header',
    make: (n) => fill(n / 4, '|a') + '\n' + fill(n / 4, '|-') + '\n' + fill(n / 2, '|\n'),
  },
  { name: 'bar lines without separators', make: (n) => fill(n, 'a|b\n') },
  { name: 'wide separator under every line', make: (n) => fill(n, 'a|b\n' + '|-'.repeat(50) + '\n') },
];

module.exports = { PATHOLOGICAL };
