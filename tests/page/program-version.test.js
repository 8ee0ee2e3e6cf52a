// Every file that states the program's version agrees with the build's project(VERSION).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, programVersion } = require('../program-version.js');

const readJson = (name) => JSON.parse(fs.readFileSync(path.join(ROOT, name), 'utf8'));

test('package.json, its lock file and the status bar markup carry the build version', () => {
  const version = programVersion();
  assert.match(version, /^\d+\.\d+\.\d+$/);
  assert.equal(readJson('package.json').version, version);
  const lock = readJson('package-lock.json');
  assert.equal(lock.version, version);
  assert.equal(lock.packages[''].version, version);
  const html = fs.readFileSync(path.join(ROOT, 'src', 'renderer', 'index.html'), 'utf8');
  assert.match(html, new RegExp(`<span id="st-ver"[^>]*>v${version.replace(/\./g, '\\.')}</span>`));
});
