// The program's version as the build declares it (project(VERSION) in CMakeLists.txt),
// so that tests compare against the one place it is written.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');

function programVersion() {
  const cmake = fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8');
  const match = /^project\([\w-]+ VERSION (\d+\.\d+\.\d+)\b/m.exec(cmake);
  if (!match) throw new Error('CMakeLists.txt declares no project(VERSION x.y.z)');
  return match[1];
}

module.exports = { ROOT, programVersion };
