// A table of Markdown → HTML cases: each case is its own subtest, and every output
// must also pass the safety check, so no rule can bring in markup a browser would run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const MD = require('../../src/renderer/markdown.js');
const { htmlProblems } = require('./html-check.js');

// `expected` turns a case's HTML into the whole output (inline cases leave out the paragraph).
function table(name, cases, expected = (html) => html) {
  test(name, async (t) => {
    for (const [md, html] of cases) {
      await t.test(JSON.stringify(md), () => {
        const out = MD.render(md);
        assert.equal(out, expected(html));
        assert.deepEqual(htmlProblems(out), []);
      });
    }
  });
}

module.exports = { table };
