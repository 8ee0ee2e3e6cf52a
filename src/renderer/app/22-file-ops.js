// File operations of the workspace: new, open, open a given path, save and save as, reveal, copy all.

// The save under way, if any: one per window, so a second Ctrl+S while a save
// dialog is open cannot open a second one, and its answer finds its own tab.
let saveInFlight = null;
// Counts in-place replacements of the window's document (a file opened in the
// open mode "windows"), so a save answer never lands on a document it was not for.
let docGeneration = 0;
// Files whose bytes were not all UTF-8 when read: the editor shows U+FFFD in their
// place, so the first save over such a file would destroy what it could not show.
const lossyFiles = new Set();
const LOSSY_NOTICE = '此文件不是 UTF-8 编码，无法识别的字符已替换为 �';

// An open or save that failed says why; a dismissed dialog is no failure.
function showFailure(action, result) {
  if (!result || result.ok || result.canceled) return;
  toast(action + '失败：' + (result.error || '未知错误'), TOAST_LONG_MS);
}

// Above this length editing is slowed by the preview: after each pause in typing the whole text
// is rendered again (MD.render alone: about 40 ms for 1 MB, half a second for 10 MB, during
// which every window waits); the long-document editor itself stays quick at any size.
// Such a document still opens, with a word about it. The host refuses files far larger,
// which a page cannot hold (its text says so, and the user is told).
const SLOW_EDITING_CHARS = 1024 * 1024;

async function doNew() {
  if (state.dirty) {
    const answer = await api.message({
      message: '当前内容尚未保存',
      detail: '新建会清空当前编辑区，是否继续？',
      buttons: ['新建', '取消'],
    });
    if (answer !== 0) return;
  }
  if (state.openMode === 'windows') {
    try {
      await api.newWindow();
    } catch (err) {
      console.error('workspace: no new window', err);
    }
    return;
  }
  openTab({ text: '', eol: '\n', path: null, name: null });
  editorView.focus();
}

async function doOpen() {
  let result;
  try {
    result = await api.open();
  } catch (err) {
    console.error('workspace: open failed', err);
    showFailure('打开', { ok: false, error: String(err) });
    return;
  }
  showFailure('打开', result);
  if (result && result.ok && await mayReplaceDocument()) applyOpened(result);
}

// `reading`: the host's read of `path` already asked for (the launch file, read ahead).
async function doOpenPath(path, reading = null) {
  let result;
  try {
    result = await (reading || api.openPath(path));
  } catch (err) {
    console.error('workspace: cannot open ' + path, err);
    showFailure('打开', { ok: false, error: String(err) });
    return;
  }
  showFailure('打开', result);
  if (result && result.ok && await mayReplaceDocument()) applyOpened(result);
}

// With one document per window an opened file takes the place of the window's
// document, so unsaved text there is never dropped without the user's word (the
// folder tree asks the same question itself before it opens a file).
async function mayReplaceDocument() {
  if (state.openMode === 'tabs' || !state.dirty) return true;
  return confirmReplaceDocument();
}

// Asks whether an opened file may take the place of the unsaved document.
async function confirmReplaceDocument() {
  const answer = await api.message({
    message: '当前内容尚未保存',
    detail: '打开另一个文件会覆盖编辑区，是否继续？',
    buttons: ['继续打开', '取消'],
  });
  return answer === 0;
}

// Shows a file that was read: in tabs mode it becomes (or finds) a tab; in
// windows mode it replaces the window's document.
function applyOpened(result) {
  if (state.openMode === 'tabs') openTab(result);
  else replaceDocument(result);
  highlightTree();
  syncDirForFile(result.path);
  if (!noteLossyFile(result)) toast('已打开 ' + (result.name || ''));
  const length = typeof result.text === 'string' ? result.text.length : 0;
  if (length > SLOW_EDITING_CHARS) {
    api.message({
      message: '文档较大，编辑会变慢',
      detail: '「' + (result.name || '未命名') + '」有 ' + countFormat.format(length) + ' 个字符。\n' +
        '这么长的文档，修改后预览要稍等片刻才跟上，查找和大纲也会慢一些。',
      buttons: ['知道了'],
    });
  }
}

// A file read with bytes replaced is remembered, so that a save over it asks first, and the
// user is told; answers whether it was such a file.
function noteLossyFile(result) {
  if (result.lossy !== true || !result.path) return false;
  lossyFiles.add(result.path);
  toast(LOSSY_NOTICE, TOAST_LONG_MS);
  return true;
}

// Before the first save over a file that was not UTF-8: save as asked, save under
// another name instead, or not at all. Answers the save-as flag to use, or null.
async function confirmLossySave(saveAs) {
  if (saveAs || !state.path || !lossyFiles.has(state.path)) return saveAs;
  const answer = await api.message({
    message: '此文件不是 UTF-8 编码',
    detail: '保存会以 UTF-8 写入，无法识别的字符将永久变成 �。\n可以另存为新文件，保留原文件不变。',
    buttons: ['取消', '另存为…', '覆盖保存'],
  });
  if (answer === 2) return false;
  if (answer === 1) return true;
  return null;
}

function replaceDocument(result) {
  docGeneration++;
  const path = result.path || null;
  const name = result.name || null;
  const text = result.text === undefined || result.text === null ? '' : String(result.text);
  const eol = result.eol === '\r\n' ? '\r\n' : '\n';
  state.path = path;
  state.name = name;
  holdFirstScreen(true);
  setEditorText(text, eol, result.bom === true);
  setDirty(false);
  updateFileLabel();
  try {
    api.syncDoc(path);
  } catch (err) {
    // The title lags behind; the document itself is in place.
  }
  const tab = currentTab();
  if (tab) {
    Object.assign(tab, { path, name, text, eol, lastSaved: text, dirty: false });
    markBom(tab, state.bom);
  }
}

function doSave(saveAs) {
  if (saveInFlight) return Promise.resolve({ ok: false, canceled: true });
  saveInFlight = saveDocument(Boolean(saveAs)).finally(() => { saveInFlight = null; });
  return saveInFlight;
}

async function saveDocument(requestedSaveAs) {
  const target = { key: state.activeKey, generation: docGeneration };
  const overwritten = state.path;
  const saveAs = await confirmLossySave(requestedSaveAs);
  // The question leaves the window usable: the answer counts only for the document it was about.
  const moved = state.activeKey !== target.key || docGeneration !== target.generation || state.path !== overwritten;
  if (saveAs === null || moved) return { ok: false, canceled: true };
  const sent = editorView.value;
  let result;
  try {
    result = await api.save({ content: sent, saveAs, eol: state.eol, bom: state.bom });
  } catch (err) {
    console.error('workspace: save failed', err);
    showFailure('保存', { ok: false, error: String(err) });
    return { ok: false, error: String(err) };
  }
  showFailure('保存', result);
  if (result && result.ok) {
    if (!saveAs) lossyFiles.delete(overwritten);
    bindSavedDocument(target, result, sent);
    toast(saveAs ? '已另存为 ' + (result.name || '') : '已保存');
  }
  // The bridge has put the saved file into the title and cleared its mark; the
  // title must show the document that is current now, with its own mark.
  try {
    api.syncDoc(state.path);
  } catch (err) {
    // The title lags behind; nothing else depends on it.
  }
  showDirtyMarks();
  return result;
}

// The answer belongs to the tab that was saved, wherever the user is now.
function bindSavedDocument(target, result, sent) {
  if (target.generation !== docGeneration) return;
  const path = result.path || null;
  const name = result.name || null;
  const tab = target.key === null ? null : state.tabs.find((t) => t.key === target.key);
  if (target.key !== null && !tab) return;
  if (state.activeKey === target.key) {
    state.path = path;
    state.name = name;
    state.lastSaved = sent;
    if (tab) Object.assign(tab, { path, name, text: editorView.value, lastSaved: sent });
    setDirty(editorView.value !== sent);
    updateFileLabel();
  } else {
    Object.assign(tab, { path, name, lastSaved: sent, dirty: tab.text !== sent });
  }
  renderTabs();
}

async function doReveal() {
  try {
    await api.reveal();
  } catch (err) {
    console.error('workspace: reveal failed', err);
  }
}

async function doCopyAll() {
  const text = editorView.value;
  try {
    await api.writeClipboard(text);
  } catch (err) {
    console.error('workspace: copy failed', err);
    return;
  }
  toast('已复制全文（' + text.length + ' 字符）');
}
