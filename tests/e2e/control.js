// Client of the test variant's control socket: one JSON object per line each way.
'use strict';
const net = require('node:net');

class Control {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    let buffered = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      buffered += chunk;
      let nl;
      while ((nl = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        const reply = JSON.parse(line);
        const waiter = this.pending.get(reply.id);
        if (waiter) {
          this.pending.delete(reply.id);
          waiter(reply);
        }
      }
    });
    socket.on('close', () => {
      for (const waiter of this.pending.values()) waiter({ ok: false, error: 'control socket closed' });
      this.pending.clear();
    });
  }

  static connect(path) {
    return new Promise((resolve, reject) => {
      const socket = net.createConnection(path);
      socket.once('connect', () => resolve(new Control(socket)));
      socket.once('error', reject);
    });
  }

  request(op, fields = {}) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.socket.write(JSON.stringify({ id, op, ...fields }) + '\n');
    });
  }

  // The open windows' labels.
  async windows() {
    const reply = await this.request('windows');
    return reply.value;
  }

  // Runs `js` as the body of an async function in a window's page; resolves with
  // the raw reply {ok, value} or {ok:false, error}.
  evalRaw(js, window = 'main') {
    return this.request('eval', { window, js });
  }

  // Like evalRaw, but resolves with the value and throws the error text.
  async eval(js, window = 'main') {
    const reply = await this.evalRaw(js, window);
    if (!reply.ok) throw new Error(reply.error);
    return reply.value;
  }

  requestClose(window = 'main') {
    return this.request('request_close', { window });
  }

  openWindow(label) {
    return this.request('open_window', { window: label });
  }

  // The window's native notice: null, or {text, button: {label, x, y}}.
  async notice(window = 'main') {
    const reply = await this.request('notice', { window });
    if (!reply.ok) throw new Error(reply.error);
    return reply.value;
  }

  close() {
    this.socket.destroy();
  }
}

module.exports = { Control };
