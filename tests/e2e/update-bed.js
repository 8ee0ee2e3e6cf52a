// The update test bed for real-window tests: keys made at test time, the loopback
// HTTPS server of tests/update-bed, test installers that record their arguments and
// their own hash, and the environment that points the test variant at it all.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { until } = require('./program');

const BED = path.resolve(__dirname, '../update-bed');

class UpdateBed {
  static async start() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-update-bed-'));
    execFileSync('sh', [path.join(BED, 'make-bed.sh'), dir]);
    const portFile = path.join(dir, 'port');
    const server = spawn('python3', [path.join(BED, 'server.py'), '--root', dir, '--cert', path.join(dir, 'server.pem'),
      '--key', path.join(dir, 'server.key'), '--port-file', portFile, '--lifetime', '300'], { stdio: 'ignore' });
    const port = await until('the update server', () => fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8'));
    return new UpdateBed(dir, server, port);
  }

  constructor(dir, server, port) {
    this.dir = dir;
    this.server = server;
    this.port = port;
    this.marker = path.join(dir, 'installer-marker');
  }

  url(route) { return `https://127.0.0.1:${this.port}/${route}`; }

  // What the test variant reads to reach this bed instead of the configured server.
  env() {
    return {
      NORVANE_TEST_UPDATE_ENDPOINT: this.url('files/latest.json'),
      NORVANE_TEST_UPDATE_PUBKEY: fs.readFileSync(path.join(this.dir, 'key.pub')).toString('base64'),
      NORVANE_TEST_CA_FILE: path.join(this.dir, 'ca.pem'),
    };
  }

  // A test installer: records its arguments and its own hash in the marker file.
  installer(tag) {
    return `#!/bin/sh\n# ${tag}\n{ echo "$*"; sha256sum "$0" | cut -d' ' -f1; } > '${this.marker}'\n`;
  }

  put(name, content) { fs.writeFileSync(path.join(this.dir, name), content); }

  sign(name) {
    const file = path.join(this.dir, name);
    execFileSync('minisign', ['-S', '-q', '-s', path.join(this.dir, 'key.sec'), '-m', file, '-x', `${file}.minisig`,
      '-t', `release ${name}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    return fs.readFileSync(`${file}.minisig`).toString('base64');
  }

  // Serves release `version` whose installer is `name`, signed as it is now.
  publish(version, name, { notes = '', date = null } = {}) {
    const description = { version, notes, platforms: { 'linux-x86_64': { url: this.url(`slow/${name}`), signature: this.sign(name) } } };
    if (date) description.pub_date = date;
    this.put('latest.json', JSON.stringify(description));
  }

  // The paths the server was asked for.
  requested() {
    const log = path.join(this.dir, 'requests.log');
    return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l).path) : [];
  }

  markerText() { return fs.existsSync(this.marker) ? fs.readFileSync(this.marker, 'utf8') : null; }

  static sha256(text) { return crypto.createHash('sha256').update(text).digest('hex'); }

  stop() {
    this.server.kill('SIGTERM');
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { UpdateBed };
