// Fake host script API for page tests. Injected before the page's own scripts, it
// stands in for the `hostApi` that the real host injects: same shape, answers from a
// small in-memory file system, and records every call and event so a test can read
// them back through `window.__fakeHost`.
//
// Configuration comes from `window.__fakeHostConfig` (set just before this script):
//   label      window label (default "main")
//   files      { path: file content }; content is the file's text as on disk (CR LF kept)
//   lossy      [path, ...] files whose bytes were not all UTF-8: their reads say `lossy`
//   dirs       extra (possibly empty) folder paths
//   dialogs    queued answers of the native dialogs: a path, or null for "dismissed"
//   clipboard  initial clipboard text
//   answers    { command: value } fixed answers that replace the built-in behaviour
//   failures   { command: text } commands that reject with that text
//   absent     true: inject nothing, as if the host had failed to provide its API
//   held       [command, ...] commands whose answers are held back until released
//   others     [{label, docs}] answers of other windows to a gathering, given before this one's
//   heldEvents { event: payload } events the host kept for the page, delivered the moment
//              the page listens for them (as a close request from before the page listened)
//   startup    the host's start-up facts for the page, such as { launchFile: true }
//   version    the program's version that app_version answers (the harness gives the build's)
(function () {
  'use strict';
  const config = window.__fakeHostConfig || {};
  if (config.absent) return;

  const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
  // The host answers and delivers on its own turn, never synchronously.
  const later = (fn) => new Promise((resolve, reject) => {
    setTimeout(() => { try { resolve(fn()); } catch (err) { reject(err); } }, 0);
  });

  const TEXT_EXTENSIONS = ['md', 'markdown', 'mdown', 'mkd', 'mdwn', 'txt'];
  const MISSING_FILE = '系统找不到指定的文件。 (os error 2)';
  const MISSING_DIR = '系统找不到指定的路径。 (os error 3)';

  const files = new Map(Object.entries(config.files || {}));
  const dirs = new Set((config.dirs || []).map(trimSep));
  const lossy = new Set(config.lossy || []);
  const dialogs = (config.dialogs || []).slice();
  const answers = Object.assign({}, config.answers);
  const failures = Object.assign({}, config.failures);
  const holding = new Set(config.held || []);
  const heldCalls = new Map(); // command -> list of functions that answer one held call
  const log = [];
  const listeners = new Map(); // event name -> Set of handlers
  const dropHandlers = new Set();
  let clipboard = config.clipboard || '';
  let clipboardFile = null;
  let nextWindow = 1;
  let others = copy(config.others || []);
  let nextGathering = 1;
  const gatherings = new Map(); // id -> function taking this window's docs
  let nextEventId = 1;

  function trimSep(path) {
    return path.length > 1 ? path.replace(/[\\/]+$/, '') : path;
  }
  function baseName(path) {
    const parts = trimSep(path).split(/[\\/]/);
    const last = parts[parts.length - 1];
    return last === '..' || /^[A-Za-z]:$/.test(last) ? '' : last;
  }
  function parentOf(path) {
    const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut <= 0 ? path.slice(0, cut + 1) : path.slice(0, cut);
  }
  function isDir(path) {
    const dir = trimSep(path);
    if (dirs.has(dir)) return true;
    for (const file of files.keys()) {
      for (let p = parentOf(file); p; p = parentOf(p)) {
        if (p === dir) return true;
        if (parentOf(p) === p) break;
      }
    }
    return false;
  }

  function readFile(path) {
    if (!files.has(path)) return { ok: false, error: isDir(path) ? '拒绝访问。 (os error 5)' : MISSING_FILE };
    const bom = files.get(path).startsWith('\uFEFF');
    const raw = files.get(path).replace(/^\uFEFF/, '');
    const eol = raw.includes('\r\n') ? '\r\n' : '\n';
    const text = raw.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
    const read = { ok: true, path, name: baseName(path), text, eol };
    if (bom) read.bom = bom;
    if (lossy.has(path)) read.lossy = true;
    return read;
  }
  function writeFile(path, content, eol, bom) {
    if (isDir(path)) return { ok: false, error: '拒绝访问。 (os error 5)' };
    files.set(path, (bom ? '\uFEFF' : '') + (eol === '\r\n' ? content.replace(/\n/g, '\r\n') : content));
    lossy.delete(path);
    return bom ? { ok: true, path, name: baseName(path), text: '', eol, bom } : { ok: true, path, name: baseName(path), text: '', eol };
  }
  function listDir(path) {
    if (!isDir(path)) return { ok: false, error: MISSING_DIR };
    const dir = trimSep(path);
    const seen = new Map();
    const consider = (child, dirFlag) => {
      if (parentOf(child) !== dir) return;
      const name = baseName(child);
      if (!name || name.startsWith('.')) return;
      const ext = name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '';
      if (!dirFlag && !TEXT_EXTENSIONS.includes(ext)) return;
      seen.set(child, { name, path: child, isDir: dirFlag });
    };
    for (const d of dirs) consider(d, true);
    for (const file of files.keys()) {
      consider(file, false);
      for (let p = parentOf(file); p && parentOf(p) !== p; p = parentOf(p)) consider(p, true);
    }
    const byName = (a, b) => (a.name.toLowerCase() < b.name.toLowerCase() ? -1 : a.name.toLowerCase() > b.name.toLowerCase() ? 1 : 0);
    const entries = [...seen.values()];
    return {
      ok: true, path, name: baseName(path),
      entries: entries.filter((e) => e.isDir).sort(byName).concat(entries.filter((e) => !e.isDir).sort(byName)),
    };
  }
  // Dialog answers are queued by the test; with none queued the user dismisses it.
  function nextDialog() {
    return dialogs.length ? dialogs.shift() : null;
  }

  // Argument kinds by command, in reading order, as the host's readers check them.
  const SIGNATURES = {
    read_dir: { path: 'string' },
    open_dir_dialog: {},
    read_text_file: { path: 'string' },
    write_text_file: { path: 'string', content: 'string', eol: 'string', bom: 'optional bool' },
    open_file_dialog: {},
    save_file: { content: 'string', saveAs: 'bool', eol: 'string', currentPath: 'optional string', bom: 'optional bool' },
    copy_file_to_clipboard: { path: 'string' },
    write_clipboard_text: { text: 'string' },
    read_clipboard_text: {},
    reveal_in_explorer: { path: 'string' },
    open_external: { url: 'string' },
    message_box: { title: 'string', message: 'string', detail: 'optional string' },
    force_close: {},
    get_window_count: {},
    open_new_window: { path: 'optional string' },
    migrate_apply: { mode: 'string', docs: 'list', keepLabel: 'string' },
    gather_documents: {},
    report_documents: { gathering: 'string', docs: 'list' },
    app_version: {},
    check_update: {},
    install_update: { version: 'optional string' },
  };

  function checkArgs(cmd, args) {
    for (const [key, kind] of Object.entries(SIGNATURES[cmd])) {
      const present = Object.prototype.hasOwnProperty.call(args, key);
      const value = args[key];
      let problem = null;
      if (kind === 'optional string') {
        if (present && value !== null && typeof value !== 'string') problem = `invalid type: ${describe(value)}, expected a string`;
      } else if (kind === 'optional bool') {
        if (present && value !== null && typeof value !== 'boolean') problem = `invalid type: ${describe(value)}, expected a boolean`;
      } else if (!present) {
        problem = `command ${cmd} missing required key ${key}`;
      } else if (kind === 'string' && typeof value !== 'string') {
        problem = `invalid type: ${describe(value)}, expected a string`;
      } else if (kind === 'bool' && typeof value !== 'boolean') {
        problem = `invalid type: ${describe(value)}, expected a boolean`;
      } else if (kind === 'list' && !Array.isArray(value)) {
        problem = `invalid type: ${describe(value)}, expected a sequence`;
      }
      if (problem) throw `invalid args \`${key}\` for command \`${cmd}\`: ${problem}`;
    }
  }
  function describe(value) {
    if (value === null) return 'null';
    if (Array.isArray(value)) return 'sequence';
    if (typeof value === 'object') return 'map';
    if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
    return `${typeof value === 'number' ? (Number.isInteger(value) ? 'integer' : 'floating point') : typeof value} \`${value}\``;
  }

  const COMMANDS = {
    read_dir: (a) => listDir(a.path),
    open_dir_dialog: () => {
      const path = nextDialog();
      return path === null ? { ok: false, canceled: true } : listDir(path);
    },
    read_text_file: (a) => readFile(a.path),
    write_text_file: (a) => writeFile(a.path, a.content, a.eol, a.bom === true),
    open_file_dialog: () => {
      const path = nextDialog();
      return path === null ? { ok: false, canceled: true } : readFile(path);
    },
    save_file: (a) => {
      let target = a.currentPath;
      if (a.saveAs || !target || !(files.has(target) || isDir(target))) {
        target = nextDialog();
        if (target === null) return { ok: false, canceled: true };
      }
      return writeFile(target, a.content, a.eol, a.bom === true);
    },
    copy_file_to_clipboard: (a) => { clipboardFile = a.path; return null; },
    write_clipboard_text: (a) => { clipboard = a.text; clipboardFile = null; return null; },
    read_clipboard_text: () => clipboard,
    reveal_in_explorer: () => null,
    open_external: (a) => {
      if (!/^https?:\/\//i.test(a.url)) throw '仅允许打开 http/https 链接';
      return null;
    },
    message_box: () => 0,
    force_close: () => { fake.closed = true; return null; },
    get_window_count: () => 1,
    open_new_window: () => `win-${nextWindow++}`,
    migrate_apply: (a) => {
      if (a.mode !== 'tabs' && a.mode !== 'windows') throw `未知模式 ${a.mode}`;
      return null;
    },
    report_documents: (a) => {
      const finish = gatherings.get(a.gathering);
      if (!finish) throw `收集 ${a.gathering} 已经结束`;
      gatherings.delete(a.gathering);
      finish(a.docs);
      return null;
    },
    app_version: () => config.version,
  };

  // Like the host: ask this window's page (the other windows answer as configured)
  // and answer once it has reported, or reject after the bound.
  function gather() {
    const id = `g-${nextGathering++}`;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        gatherings.delete(id);
        reject(`窗口 ${currentWindow.label} 没有及时交出文档`);
      }, 5000);
      gatherings.set(id, (docs) => {
        clearTimeout(timer);
        resolve(copy([...others, { label: currentWindow.label, docs }]));
      });
      later(() => fake.send('mig:request', { from: currentWindow.label, gathering: id }));
    });
  }

  function answer(cmd, sent) {
    if (!Object.prototype.hasOwnProperty.call(SIGNATURES, cmd)) throw `Command ${cmd} not found`;
    if (Object.prototype.hasOwnProperty.call(failures, cmd)) throw failures[cmd];
    checkArgs(cmd, sent || {});
    if (Object.prototype.hasOwnProperty.call(answers, cmd)) return copy(answers[cmd]);
    if (!COMMANDS[cmd]) throw `fake host: no answer configured for ${cmd}`;
    return copy(COMMANDS[cmd](sent || {}));
  }

  // A held call is answered only when the test releases it, and then works on the
  // state of that moment (queued dialogs, files), as a host that was busy would.
  function invoke(cmd, args) {
    const sent = copy(args === undefined ? {} : args);
    log.push({ type: 'invoke', cmd, args: sent });
    if (holding.has(cmd)) {
      return new Promise((resolve, reject) => {
        if (!heldCalls.has(cmd)) heldCalls.set(cmd, []);
        heldCalls.get(cmd).push(() => later(() => answer(cmd, sent)).then(resolve, reject));
      });
    }
    if (cmd === 'gather_documents' && !Object.prototype.hasOwnProperty.call(failures, cmd)) return gather();
    return later(() => answer(cmd, sent));
  }

  function deliver(event, payload) {
    const handlers = [...(listeners.get(event) || [])];
    const id = nextEventId++;
    for (const handler of handlers) handler({ event, id, payload: copy(payload) });
    return handlers.length;
  }

  function listen(event, handler) {
    log.push({ type: 'listen', event });
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    const held = config.heldEvents || {};
    if (Object.prototype.hasOwnProperty.call(held, event)) {
      const payload = held[event];
      delete held[event];
      fake.send(event, payload);
    }
    return later(() => () => {
      log.push({ type: 'unlisten', event });
      listeners.get(event).delete(handler);
    });
  }

  function emit(event, payload) {
    log.push({ type: 'emit', event, payload: copy(payload) });
    return later(() => { deliver(event, payload); return null; });
  }

  const currentWindow = {
    label: config.label || 'main',
    setTitle(text) {
      log.push({ type: 'setTitle', text });
      fake.title = String(text);
      return later(() => null);
    },
    onNativeDragDrop(handler) {
      log.push({ type: 'onNativeDragDrop' });
      dropHandlers.add(handler);
      return later(() => () => dropHandlers.delete(handler));
    },
  };

  window.hostApi = Object.freeze({ invoke, listen, emit, window: currentWindow, startup: Object.freeze(copy(config.startup || {})) });

  // The test's side: send host events, read what the page did, inspect the host's state.
  const fake = {
    log,
    title: '未命名 — Norvane Markdown',
    titles: () => log.filter((e) => e.type === 'setTitle').map((e) => e.text),
    hold(cmd) { holding.add(cmd); },
    // Answers the held calls of a command (all, or the first `count`) and stops holding it.
    release(cmd, count) {
      const queue = heldCalls.get(cmd) || [];
      const due = queue.splice(0, count === undefined ? queue.length : count);
      if (count === undefined) holding.delete(cmd);
      for (const run of due) run();
      return due.length;
    },
    heldCount: (cmd) => (heldCalls.get(cmd) || []).length,
    closed: false,
    calls: (cmd) => log.filter((e) => e.type === 'invoke' && (cmd === undefined || e.cmd === cmd)),
    emitted: (event) => log.filter((e) => e.type === 'emit' && (event === undefined || e.event === event)),
    listening: (event) => (listeners.get(event) || new Set()).size,
    send(event, payload) {
      log.push({ type: 'hostEvent', event, payload: copy(payload) });
      return deliver(event, payload);
    },
    dragDrop(payload) {
      log.push({ type: 'dragDrop', payload: copy(payload) });
      for (const handler of [...dropHandlers]) handler({ payload: copy(payload) });
      return dropHandlers.size;
    },
    queueDialog(path) { dialogs.push(path); },
    setAnswer(cmd, value) { answers[cmd] = value; },
    setFailure(cmd, text) { failures[cmd] = text; },
    clearFailure(cmd) { delete failures[cmd]; },
    setOthers(list) { others = copy(list); },
    readFile: (path) => (files.has(path) ? files.get(path) : null),
    writeFile: (path, content) => { files.set(path, content); },
    clipboard: () => ({ text: clipboard, file: clipboardFile }),
  };
  Object.defineProperty(window, '__fakeHost', { value: fake });
})();
