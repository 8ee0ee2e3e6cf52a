// Host bridge: the page's only contact with the host. Defines the page API object
// `api` over the injected `hostApi`, keeps the window title in step with the
// document, asks in-page questions, hands host events and dropped files to the
// page's handlers, gathers documents for a change of open mode, and runs the
// update check started from the status bar.
(function () {
  'use strict';

  if (typeof window.hostApi !== 'object' || window.hostApi === null) {
    console.error('host-bridge: 宿主脚本接口 hostApi 未注入，页面无法与宿主通信');
    return;
  }

  // ---------- Handles, taken once ----------

  const hostApi = window.hostApi;
  const invoke = (cmd, args) => hostApi.invoke(cmd, args);
  const listen = (event, handler) => hostApi.listen(event, handler);
  const cur = hostApi.window;

  const APP_TITLE = ' — Norvane Markdown';
  const UNTITLED = '未命名';
  const OPEN_MODE_KEY = 'md-editor-open-mode';

  // ---------- Window title ----------

  const titleState = { path: null, dirty: false };

  function baseName(path) {
    if (path === null || path === undefined || path === '') return null;
    const trimmed = String(path).replace(/[\\/]+$/, '');
    const parts = trimmed.split(/[\\/]/);
    const last = parts[parts.length - 1];
    return last ? last : null;
  }

  function updateTitle() {
    const text = (titleState.dirty ? '● ' : '') + (baseName(titleState.path) || UNTITLED) + APP_TITLE;
    try {
      Promise.resolve(cur.setTitle(text)).catch(() => {});
    } catch (err) {
      // The title simply stays as it was.
    }
  }

  // ---------- Page-command channel and close handlers ----------

  const cmdHandlers = [];
  const closeHandlers = [];
  let closeAskedEarly = false;
  let exportHandler = null;

  // Page commands that arrive before the workspace has registered its handlers (a
  // window's document may come while its scripts still start) wait for them.
  let waitingCommands = [];

  function fire(name, payload) {
    if (cmdHandlers.length === 0) {
      waitingCommands.push([name, payload]);
      return;
    }
    for (const handler of cmdHandlers.slice()) {
      try {
        handler(name, payload);
      } catch (err) {
        console.error('host-bridge: page command "' + name + '" failed', err);
      }
    }
  }

  function runCloseHandlers(label) {
    for (const handler of closeHandlers.slice()) {
      try {
        handler(label);
      } catch (err) {
        console.error('host-bridge: close handler failed', err);
      }
    }
  }

  // ---------- In-page question ----------

  function labelsOf(options) {
    const buttons = options && options.buttons;
    return Array.isArray(buttons) && buttons.length ? buttons.map((b) => String(b)) : ['好'];
  }

  function styled(tag, css, text) {
    const el = document.createElement(tag);
    el.style.cssText = css;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  // Questions stack: each new overlay lies above the earlier ones and answers its
  // own caller. It deliberately takes no focus and handles no keys, so typing and
  // the window's shortcuts keep working beneath it.
  function modalDialog(options) {
    const opts = options && typeof options === 'object' ? options : {};
    const labels = labelsOf(opts);
    const message = opts.message === undefined || opts.message === null ? '' : String(opts.message);
    const detail = opts.detail === undefined || opts.detail === null ? '' : String(opts.detail);

    const overlay = styled('div', 'position:fixed;inset:0;background:rgba(0,0,0,.35);z-index:99999;' +
      'display:flex;align-items:center;justify-content:center;font-family:system-ui,sans-serif;');
    overlay.className = 'modal-overlay';
    // A message taller than the window must not push the buttons out of reach:
    // the box is capped and its texts scroll while the buttons stay at the bottom.
    const box = styled('div', 'background:#fff;color:#222;border-radius:12px;padding:22px 24px 18px;' +
      'max-width:440px;box-shadow:0 18px 60px rgba(0,0,0,.3);font-size:13.5px;' +
      'max-height:calc(100vh - 32px);display:flex;flex-direction:column;box-sizing:border-box;');
    box.className = 'modal-box';
    box.setAttribute('role', 'alertdialog');
    const texts = styled('div', 'overflow:auto;min-height:0;overflow-wrap:anywhere;');
    texts.append(styled('div', 'font-weight:700;font-size:15px;margin-bottom:6px;', message));
    texts.lastChild.className = 'modal-message';
    if (detail !== '') {
      const d = styled('div', 'opacity:.72;margin-bottom:14px;line-height:1.7;white-space:pre-wrap;', detail);
      d.className = 'modal-detail';
      texts.append(d);
    }
    const row = styled('div', 'display:flex;gap:10px;justify-content:center;margin-top:4px;flex:0 0 auto;');
    row.className = 'modal-buttons';
    box.append(texts, row);
    overlay.append(box);
    // Presses on the question must leave the focus where the user was typing.
    overlay.addEventListener('mousedown', (e) => e.preventDefault());

    return new Promise((resolve) => {
      labels.forEach((label, index) => {
        const primary = index === labels.length - 1;
        const button = styled('button', 'padding:7px 16px;border-radius:8px;border:1px solid #c9cdd4;' +
          'cursor:pointer;font-size:13px;font-family:inherit;' + (primary
          ? 'background:#3b7bf6;color:#fff;border-color:#3b7bf6;'
          : 'background:transparent;color:#222;'), label);
        button.type = 'button';
        if (primary) button.className = 'primary';
        button.addEventListener('click', (e) => {
          e.stopPropagation();
          overlay.remove();
          resolve(index);
        });
        row.append(button);
      });
      document.body.append(overlay);
    });
  }

  // ---------- Documents of every window (change of open mode) ----------

  function readStoredOpenMode() {
    return new Promise((resolve) => resolve({ mode: localStorage.getItem(OPEN_MODE_KEY) || 'tabs' }));
  }

  const BLANK_DOC = { path: null, name: null, text: '', eol: '\n', dirty: false, lastSaved: '' };

  // Merges the windows' answers, in the order they came, into one list. A file open
  // in several windows is kept once, except that a copy with unsaved changes always
  // wins over a clean one, and unsaved copies that differ are all kept: no unsaved
  // line may get lost in the merge. Untitled documents are never merged.
  function mergeDocs(lists) {
    const docs = [];
    const byPath = new Map(); // path -> indices into docs
    for (const list of lists) {
      if (!Array.isArray(list)) continue;
      for (const d of list) {
        const path = d && typeof d.path === 'string' && d.path !== '' ? d.path : null;
        if (path === null) {
          docs.push(d);
          continue;
        }
        const kept = byPath.get(path) || [];
        if (kept.length === 0) {
          byPath.set(path, [docs.push(d) - 1]);
        } else if (d.dirty === true) {
          const clean = kept.find((i) => docs[i].dirty !== true);
          if (clean !== undefined) docs[clean] = d;
          else if (!kept.some((i) => docs[i].text === d.text)) kept.push(docs.push(d) - 1);
        }
      }
    }
    return docs;
  }

  // The host asks every open window and answers once each has answered or is gone;
  // a window that stays silent makes it reject, so that no switch goes on without
  // that window's documents.
  async function collectAllDocs() {
    const answers = await invoke('gather_documents', {});
    const docs = mergeDocs((Array.isArray(answers) ? answers : []).map((a) => a && a.docs));
    return docs.length ? docs : [Object.assign({}, BLANK_DOC)];
  }

  // A switch that fails hands the other windows their editing back.
  async function applyOpenMode(mode) {
    try {
      const docs = await collectAllDocs();
      await invoke('migrate_apply', { mode, docs, keepLabel: cur.label });
    } catch (err) {
      Promise.resolve(hostApi.emit('mig:release', { from: cur.label })).catch(() => {});
      throw err;
    }
    return { ok: true, mode };
  }

  // ---------- The page API object ----------

  // A record of the file the announcement will carry, as the read command answers it.
  function launchRecordOf(startup) {
    if (!startup || startup.launchFile !== true || typeof startup.launchPath !== 'string') return null;
    const record = startup.launchRecord;
    if (!record || typeof record !== 'object' || record.ok !== true || record.path !== startup.launchPath ||
        typeof record.text !== 'string') return null;
    return record;
  }

  const api = {
    open: () => invoke('open_file_dialog', {}),
    openPath: (path) => invoke('read_text_file', { path }),
    save(request) {
      const r = request && typeof request === 'object' ? request : {};
      const args = {
        content: r.content,
        saveAs: Boolean(r.saveAs),
        eol: r.eol ? r.eol : '\n',
        currentPath: titleState.path,
      };
      // Sent only for a file that has the mark; a host that does not know it ignores it.
      if (r.bom === true) args.bom = true;
      return invoke('save_file', args).then((result) => {
        if (result && result.ok === true && typeof result.path === 'string' && result.path !== '') {
          titleState.path = result.path;
          titleState.dirty = false;
          updateTitle();
        }
        return result;
      });
    },
    reveal: () => (titleState.path ? invoke('reveal_in_explorer', { path: titleState.path }) : Promise.resolve(null)),
    revealPath: (path) => invoke('reveal_in_explorer', { path }),
    copyFile: (path) => invoke('copy_file_to_clipboard', { path }),
    readFileText: (path) => invoke('read_text_file', { path }),
    readClipboard: () => invoke('read_clipboard_text', {}).then((text) => (text === null || text === undefined ? '' : text)),
    writeClipboard: (text) => invoke('write_clipboard_text', { text }),
    openExternal: (url) => invoke('open_external', { url }),
    dirOpen: () => invoke('open_dir_dialog', {}),
    dirRead: (path) => invoke('read_dir', { path }),
    openNewWindow: (path) => invoke('open_new_window', { path }),
    newWindow: () => invoke('open_new_window', { path: null }),
    closeWindow: () => invoke('force_close', {}),
    // The host will announce a start-up file to this page: start-up shows it first.
    launchFileComing: Boolean(hostApi.startup && hostApi.startup.launchFile === true),
    // The path that announcement will carry (or null), for reading the file ahead.
    launchFilePath: hostApi.startup && hostApi.startup.launchFile === true && typeof hostApi.startup.launchPath === 'string'
      ? hostApi.startup.launchPath : null,
    // The record the host read for that file while the page started (a small file), or null.
    launchFileRecord: launchRecordOf(hostApi.startup),
    getOpenMode: readStoredOpenMode,
    setOpenMode: applyOpenMode,
    onExport(fn) { exportHandler = typeof fn === 'function' ? fn : null; },
    setDirty(flag) {
      titleState.dirty = Boolean(flag);
      updateTitle();
    },
    syncDoc(path) {
      titleState.path = path === undefined || path === null || path === '' ? null : path;
      updateTitle();
    },
    message: modalDialog,
    onCommand(handler) {
      cmdHandlers.push(handler);
      if (cmdHandlers.length !== 1 || waitingCommands.length === 0) return;
      // After the current task, so the page's start-up has set every component up.
      setTimeout(() => {
        const due = waitingCommands;
        waitingCommands = [];
        for (const [name, payload] of due) fire(name, payload);
      }, 0);
    },
    onCloseConfirm(handler) {
      closeHandlers.push(handler);
      // A request told before the page had a handler is answered once the page
      // script has registered all of its handlers.
      if (closeAskedEarly) {
        closeAskedEarly = false;
        setTimeout(() => runCloseHandlers(cur.label), 0);
      }
    },
  };
  window.api = api;

  // ---------- Host events ----------

  const reportListenFailure = (event) => (err) =>
    console.error('host-bridge: cannot listen for "' + event + '"', err);

  function on(event, handler) {
    try {
      Promise.resolve(listen(event, handler)).catch(reportListenFailure(event));
    } catch (err) {
      reportListenFailure(event)(err);
    }
  }

  // The host announces a launch file to every window and focuses window "main";
  // only "main" opens it, or every open window would show the same file.
  on('open-external', (e) => {
    if (cur.label === 'main') fire('open-external', e && e.payload);
  });

  on('close-confirm', (e) => {
    if (!e || e.payload !== cur.label) return;
    if (closeHandlers.length) runCloseHandlers(cur.label);
    else closeAskedEarly = true;
  });

  on('mig:adopt-tabs', (e) => {
    const p = e && e.payload;
    if (p && p.docs !== undefined) fire('adopt-tabs', p.docs);
  });

  on('mig:adopt-doc', (e) => fire('adopt-doc', e && e.payload));

  // Another window (or this one) is switching the open mode: from now on nothing
  // typed here would travel along, so editing stops until the switch is done.
  on('mig:request', async (e) => {
    const p = e && e.payload;
    if (!p || typeof p.gathering !== 'string') return;
    // This window's own switch holds its editing itself, until it ends.
    if (p.from !== cur.label) fire('hold-editing', p.from);
    if (!exportHandler) return;
    let docs;
    try {
      docs = await exportHandler();
    } catch (err) {
      console.error('host-bridge: export of the documents failed', err);
      return;
    }
    invoke('report_documents', { gathering: p.gathering, docs: Array.isArray(docs) ? docs : [] })
      .catch((err) => console.error('host-bridge: cannot hand over the documents', err));
  });

  on('mig:release', (e) => fire('release-editing', e && e.payload && e.payload.from));

  // ---------- Native file drops ----------

  try {
    Promise.resolve(cur.onNativeDragDrop((e) => {
      const p = e && e.payload;
      if (p && p.type === 'drop' && Array.isArray(p.paths) && p.paths.length) fire('dropped-path', p.paths[0]);
    })).catch(reportListenFailure('drag-drop'));
  } catch (err) {
    reportListenFailure('drag-drop')(err);
  }

  // ---------- Update: version label, check, download progress ----------

  const verLabel = document.getElementById('st-ver');
  const updateLink = document.getElementById('btn-update');
  let updating = false;

  function failureText(err) {
    return err && typeof err === 'object' && err.message !== undefined ? String(err.message) : String(err);
  }

  function progressUI(title) {
    const mask = styled('div', 'position:fixed;inset:0;background:rgba(0,0,0,.32);z-index:99998;' +
      'display:flex;align-items:center;justify-content:center;font-family:system-ui,sans-serif;');
    mask.className = 'update-progress';
    const box = styled('div', 'background:#fff;color:#222;border-radius:12px;padding:24px 26px;width:380px;' +
      'box-shadow:0 20px 60px rgba(0,0,0,.3);');
    const heading = styled('div', 'font-size:14px;font-weight:600;margin-bottom:14px;', title);
    const track = styled('div', 'height:6px;border-radius:4px;background:#eceef3;overflow:hidden;');
    const bar = styled('div', 'height:100%;width:6%;background:linear-gradient(90deg,#3a7bfc,#0b66dd);' +
      'transition:width .25s ease;');
    bar.className = 'update-bar';
    const sub = styled('div', 'margin-top:10px;font-size:12.5px;color:#7a8494;', '正在下载…');
    sub.className = 'update-sub';
    track.append(bar);
    box.append(heading, track, sub);
    mask.append(box);
    document.body.append(mask);
    const mb = (bytes) => (bytes / 1048576).toFixed(1);
    return {
      set(p) {
        if (!p) return;
        const d = Number(p.downloaded) || 0;
        const total = Number(p.total) || 0;
        if (total > 0) {
          bar.style.width = Math.min(100, (d / total) * 100).toFixed(1) + '%';
          sub.textContent = mb(d) + ' / ' + mb(total) + ' MB';
        } else {
          sub.textContent = mb(d) + ' MB';
        }
      },
      close() { mask.remove(); },
    };
  }

  // Installing ends the program, so first every window's documents are gathered, as a
  // change of open mode gathers them, to see which hold unsaved text. A window that does
  // not hand its documents over makes the gathering fail: then no window can be vouched
  // for. Resolves with { unsaved: [{label, names}], unconfirmed: the failure's text or null }.
  async function gatherUnsaved() {
    let answers;
    try {
      answers = await invoke('gather_documents', {});
    } catch (err) {
      return { unsaved: [], unconfirmed: failureText(err) };
    }
    const unsaved = [];
    for (const a of Array.isArray(answers) ? answers : []) {
      const docs = a && Array.isArray(a.docs) ? a.docs : [];
      const names = docs.filter((d) => d && d.dirty === true).map((d) => (d.name ? String(d.name) : UNTITLED));
      if (names.length) unsaved.push({ label: String(a.label), names });
    }
    // This window first, then the others by label, whatever order they answered in.
    const rank = (w) => (w.label === cur.label ? '' : ' ' + w.label);
    unsaved.sort((x, y) => (rank(x) < rank(y) ? -1 : 1));
    return { unsaved, unconfirmed: null };
  }

  // True when installing may go on: nothing is unsaved, or the user chose to discard it.
  async function unsavedWorkAllowsInstall() {
    const { unsaved, unconfirmed } = await gatherUnsaved();
    if (!unsaved.length && !unconfirmed) return true;
    const lines = ['升级时程序会关闭，未保存的更改将会丢失。请先保存，或选择不保存继续升级。', ''];
    for (const w of unsaved) lines.push((w.label === cur.label ? '本窗口' : '窗口 ' + w.label) + '：' + w.names.join('、'));
    if (unconfirmed) lines.push('未能确认各窗口的文档都已保存：' + unconfirmed);
    const choice = await modalDialog({ message: '有未保存的文档', detail: lines.join('\n'), buttons: ['不保存，继续升级', '取消'] });
    return choice === 0;
  }

  async function install(version) {
    const progress = progressUI('正在升级到 v' + version + '…');
    let stop = null;
    try {
      stop = await listen('update-progress', (e) => progress.set(e && e.payload));
      // The host installs only the version the user agreed to.
      await invoke('install_update', { version });
    } catch (err) {
      if (typeof stop === 'function') stop();
      progress.close();
      await modalDialog({ message: '升级失败', detail: failureText(err), buttons: ['好'] });
    }
  }

  async function runUpdate() {
    if (!updateLink || updating) return;
    updating = true;
    updateLink.classList.add('busy');
    try {
      let info;
      try {
        info = await invoke('check_update', {});
      } catch (err) {
        await modalDialog({ message: '检查更新失败', detail: failureText(err), buttons: ['好'] });
        return;
      }
      if (!info || info.available !== true) {
        await modalDialog({ message: '已是最新版本', buttons: ['好'] });
        return;
      }
      const lines = [];
      if (info.date) lines.push('发布时间：' + info.date);
      if (info.notes) lines.push('', info.notes);
      const choice = await modalDialog({ message: '发现新版本 v' + info.version, detail: lines.join('\n'), buttons: ['立即升级', '稍后'] });
      if (choice !== 0) return;
      try {
        if (await unsavedWorkAllowsInstall()) await install(info.version);
      } finally {
        // The gathering stopped editing in the other windows; unless the program has
        // ended by now, they get it back.
        Promise.resolve(hostApi.emit('mig:release', { from: cur.label })).catch(() => {});
      }
    } finally {
      updating = false;
      updateLink.classList.remove('busy');
    }
  }

  if (verLabel) {
    invoke('app_version', {}).then((v) => {
      if (typeof v === 'string' && v !== '') verLabel.textContent = 'v' + v;
    }, () => {});
  }
  if (updateLink) updateLink.addEventListener('click', () => { runUpdate(); });
})();
