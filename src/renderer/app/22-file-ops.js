// File operations of the workspace: new, open, open a given path, save and save as, reveal, copy all.

// The save under way, if any: one per window, so a second Ctrl+S while a save
// dialog is open cannot open a second one, and its answer finds its own tab.
let saveInFlight = null;
// Counts in-place replacements of the window's document (a file opened in the
// open mode "windows"), so a save answer never lands on a document it was not for.
let docGeneration = 0;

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
  editorEl.focus();
}

async function doOpen() {
  let result;
  try {
    result = await api.open();
  } catch (err) {
    console.error('workspace: open failed', err);
    return;
  }
  if (result && result.ok && await mayReplaceDocument()) applyOpened(result);
}

async function doOpenPath(path) {
  let result;
  try {
    result = await api.openPath(path);
  } catch (err) {
    console.error('workspace: cannot open ' + path, err);
    return;
  }
  if (result && result.ok && await mayReplaceDocument()) applyOpened(result);
}

// With one document per window an opened file takes the place of the window's
// document, so unsaved text there is never dropped without the user's word (the
// folder tree asks the same question itself before it opens a file).
async function mayReplaceDocument() {
  if (state.openMode === 'tabs' || !state.dirty) return true;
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
  if (optionalComponents.sidebar) {
    highlightTree();
    syncDirForFile(result.path);
  }
  toast('已打开 ' + (result.name || ''));
}

function replaceDocument(result) {
  docGeneration++;
  const path = result.path || null;
  const name = result.name || null;
  const text = result.text === undefined || result.text === null ? '' : String(result.text);
  const eol = result.eol === '\r\n' ? '\r\n' : '\n';
  state.path = path;
  state.name = name;
  setEditorText(text, eol);
  setDirty(false);
  updateFileLabel();
  try {
    api.syncDoc(path);
  } catch (err) {
    // The title lags behind; the document itself is in place.
  }
  const tab = currentTab();
  if (tab) Object.assign(tab, { path, name, text, eol, lastSaved: text, dirty: false });
}

function doSave(saveAs) {
  if (saveInFlight) return Promise.resolve({ ok: false, canceled: true });
  saveInFlight = saveDocument(Boolean(saveAs)).finally(() => { saveInFlight = null; });
  return saveInFlight;
}

async function saveDocument(saveAs) {
  const target = { key: state.activeKey, generation: docGeneration };
  const sent = editorEl.value;
  let result;
  try {
    result = await api.save({ content: sent, saveAs, eol: state.eol });
  } catch (err) {
    console.error('workspace: save failed', err);
    return { ok: false, error: String(err) };
  }
  if (result && result.ok) {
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
    if (tab) Object.assign(tab, { path, name, text: editorEl.value, lastSaved: sent });
    setDirty(editorEl.value !== sent);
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
  const text = editorEl.value;
  try {
    await api.writeClipboard(text);
  } catch (err) {
    console.error('workspace: copy failed', err);
    return;
  }
  toast('已复制全文（' + text.length + ' 字符）');
}
