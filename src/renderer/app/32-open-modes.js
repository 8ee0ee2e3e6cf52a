// Open modes and moving documents between windows: the mode button (`setOpenMode`),
// this window's documents for a switch (`exportTabs`), taking documents over
// (`adoptTabs`, `adoptDoc`, `tabFromDoc`) and the hold on editing while a switch runs.

const OPEN_MODE_TEXTS = Object.freeze({
  tabs: { label: '标签', tip: '当前：标签页模式（点此改为独立窗口）' },
  windows: { label: '窗口', tip: '当前：独立窗口模式（点此改为标签页）' },
});
// A switch started in another window ends within the host's gathering bound and the
// move itself; should that window vanish without a word, editing comes back here.
const FOREIGN_HOLD_MS = 30000;
// The kept window's documents follow the host's answer at once; this bounds the wait.
const ADOPTION_WAIT_MS = 3000;

const openModeState = {
  switching: false, // a switch started in this window is under way
  heldByOther: false, // another window's switch has taken this window's documents
  holdTimer: 0,
  onAdopted: null, // set while this window waits for its documents to come back as tabs
};

function showOpenMode(mode) {
  state.openMode = mode;
  writeStoredSetting(SETTING_KEYS.openMode, mode);
  document.getElementById('openmode-label').textContent = OPEN_MODE_TEXTS[mode].label;
  document.getElementById('btn-openmode').title = OPEN_MODE_TEXTS[mode].tip;
  renderTabs();
}

// ---------- Hold on editing during a switch ----------

function editingHeld() {
  return openModeState.switching || openModeState.heldByOther;
}

// From the moment a window's documents have been handed over until the switch is
// done or given up, nothing typed here would travel along, so nothing can be typed.
function showEditingHold() {
  const held = editingHeld();
  editorView.readOnly = held;
  document.getElementById('btn-openmode').disabled = held;
  tabbarEl.classList.toggle('held', held);
}

function holdForOtherWindow() {
  openModeState.heldByOther = true;
  clearTimeout(openModeState.holdTimer);
  openModeState.holdTimer = setTimeout(releaseForOtherWindow, FOREIGN_HOLD_MS);
  showEditingHold();
}

function releaseForOtherWindow() {
  clearTimeout(openModeState.holdTimer);
  openModeState.heldByOther = false;
  showEditingHold();
}

// ---------- Switching ----------

function waitForAdoption() {
  return new Promise((resolve) => {
    const timer = setTimeout(() => { openModeState.onAdopted = null; resolve(); }, ADOPTION_WAIT_MS);
    openModeState.onAdopted = () => { clearTimeout(timer); openModeState.onAdopted = null; resolve(); };
  });
}

function failureText(err) {
  return err && typeof err === 'object' && err.message !== undefined ? String(err.message) : String(err);
}

// Applies a mode; without `fromMain` the documents of every window move with it.
// A switch that does not come through leaves everything as it was: the mode, its
// label, the tab bar and the stored choice are put back and the reason is shown.
async function setOpenMode(mode, fromMain) {
  if (mode !== 'tabs' && mode !== 'windows') return;
  if (fromMain) {
    showOpenMode(mode);
    return;
  }
  if (editingHeld()) return;
  const before = state.openMode;
  showOpenMode(mode);
  openModeState.switching = true;
  showEditingHold();
  try {
    const adopted = mode === 'tabs' ? waitForAdoption() : null;
    await api.setOpenMode(mode);
    if (adopted) await adopted;
  } catch (err) {
    openModeState.onAdopted = null;
    showOpenMode(before);
    toast('切换失败：' + failureText(err));
  } finally {
    openModeState.switching = false;
    showEditingHold();
  }
}

// ---------- Documents travelling between windows ----------

// A tab's copy carries its byte-order mark (`bom`, as the tab has it) and, for a file
// that was not UTF-8, `lossy`: the window that takes the document over keeps the mark
// when saving and asks before overwriting such a file, as this one would.
function exportTabs() {
  captureTab();
  return state.tabs.map((t) => {
    const doc = Object.assign({}, t);
    if (t.path && lossyFiles.has(t.path)) doc.lossy = true;
    return doc;
  });
}

function tabFromDoc(d) {
  const doc = d && typeof d === 'object' ? d : {};
  const t = makeTab(doc);
  t.path = doc.path ? doc.path : null;
  t.name = doc.name ? doc.name : null;
  t.eol = doc.eol ? doc.eol : '\n';
  t.dirty = doc.dirty === true;
  t.lastSaved = doc.lastSaved !== undefined && doc.lastSaved !== null ? doc.lastSaved : t.text;
  t.editorScroll = Number(doc.editorScroll) || 0;
  t.previewScroll = Number(doc.previewScroll) || 0;
  t.cursor = Number(doc.cursor) || 0;
  if (doc.lossy === true && t.path) lossyFiles.add(t.path);
  return t;
}

function adoptTabs(docs) {
  const list = Array.isArray(docs) ? docs : [];
  if (list.length === 0) return;
  state.tabs = list.map(tabFromDoc);
  activateTab(state.tabs[0]);
  toast('已合并为 ' + state.tabs.length + ' 个标签');
  if (openModeState.onAdopted) openModeState.onAdopted();
}

function adoptDoc(doc) {
  if (!doc || typeof doc !== 'object') return;
  const tab = tabFromDoc(doc);
  state.tabs = [tab];
  activateTab(tab);
}

function initOpenModes() {
  api.onExport(exportTabs);
  document.getElementById('btn-openmode').addEventListener('click', () => {
    setOpenMode(state.openMode === 'tabs' ? 'windows' : 'tabs', false);
  });
  // The tab bar's own handler must not switch or close a tab during a switch.
  tabbarEl.addEventListener('click', (e) => {
    if (editingHeld()) e.stopImmediatePropagation();
  }, true);
}
