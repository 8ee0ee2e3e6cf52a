// The renderers the benchmark compares, each as a function from Markdown to
// HTML; markdown-it and marked come from bench/node_modules (development only).
'use strict';
const path = require('node:path');
const MD = require('../src/renderer/markdown.js');

const INSTALL_HINT = 'markdown-it and marked are missing; install them for this benchmark with:\n' +
  '  npm install --no-save --prefix bench markdown-it marked';

function loadPeer(name) {
  try {
    return require(path.join(__dirname, 'node_modules', name));
  } catch (err) {
    return null;
  }
}

// Reading a character makes the engine flatten a string built by appending, so
// every renderer pays for finishing its output.
function flat(html) {
  html.charCodeAt(html.length >> 1);
  return html;
}

function loadRenderers() {
  const markdownIt = loadPeer('markdown-it');
  const marked = loadPeer('marked');
  if (!markdownIt || !marked) return null;
  const mdit = markdownIt({ html: false, linkify: true });
  return [
    ['MD.render', (s) => flat(MD.render(s))],
    ['markdown-it', (s) => flat(mdit.render(s))],
    ['marked', (s) => flat(marked.parse(s, { async: false }))],
  ];
}

// Best time in ms of repeated runs, with garbage collected outside the timing.
function bestTime(fn, input, budgetMs) {
  let best = Infinity;
  global.gc();
  const until = Date.now() + budgetMs;
  let runs = 0;
  do {
    const t = process.hrtime.bigint();
    fn(input);
    best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e6);
    global.gc();
    runs++;
  } while (Date.now() < until && runs < 200);
  return best;
}

module.exports = { loadRenderers, bestTime, INSTALL_HINT };
