// Loads the renderer the way the page does: as a plain script in a fresh global
// scope, with code generation from strings switched off as under the page's
// content-security policy. Returns the context so tests can see its globals.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE_PATH = path.join(__dirname, '..', '..', 'src', 'renderer', 'markdown.js');

function loadRenderer() {
  const context = vm.createContext({}, { codeGeneration: { strings: false, wasm: false } });
  vm.runInContext(fs.readFileSync(SOURCE_PATH, 'utf8'), context, { filename: SOURCE_PATH });
  return context;
}

module.exports = { loadRenderer, SOURCE_PATH };
