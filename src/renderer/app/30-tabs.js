// Tabs: the `Tab` records of the open documents, the tab bar, and opening, switching and closing tabs.

const tabbarEl = document.getElementById('tabbar');
const TAB_CLOSE_ICON = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3.4 2.6L8 7.2l4.6-4.6 1.1 1.1L9.1 8.3l4.6 4.6-1.1 1.1L8 9.4l-4.6 4.6-1.1-1.1 4.6-4.6-4.6-4.6z"/></svg>';

function currentTab() {
  return state.tabs.find((t) => t.key === state.activeKey) || null;
}

function newTabKey() {
  return 'tab-' + Date.now() + '-' + Math.random().toString(36).slice(2, 7);
}

function makeTab(doc) {
  const d = doc || {};
  const text = typeof d.text === 'string' ? d.text : '';
  const tab = {
    key: newTabKey(),
    path: d.path ? d.path : null,
    name: d.name ? d.name : null,
    text,
    eol: d.eol ? d.eol : '\n',
    dirty: false,
    lastSaved: text,
    editorScroll: 0,
    previewScroll: 0,
    cursor: 0,
  };
  if (d.isWelcome === true) tab.isWelcome = true;
  markBom(tab, d.bom === true);
  return tab;
}

// A tab notes a byte-order mark only when its file has one, as the file records do.
function markBom(tab, bom) {
  if (bom) tab.bom = true;
  else delete tab.bom;
}

function isBlankPlaceholder(t) {
  return !t.path && !t.dirty && t.text === '' && !t.isWelcome;
}

// Copies the live editor into the current tab; the tab's path and name stay.
function captureTab() {
  const tab = currentTab();
  if (!tab) return;
  tab.text = editorView.value;
  tab.eol = state.eol;
  markBom(tab, state.bom);
  tab.dirty = state.dirty;
  tab.lastSaved = state.lastSaved;
  tab.editorScroll = editorView.scrollTop;
  tab.previewScroll = previewEl.scrollTop;
  tab.previewPlace = previewPlace();
  tab.cursor = editorView.selectionStart || 0;
}

// Loads a tab into the editor without capturing the one that was there.
function activateTab(t) {
  state.activeKey = t.key;
  state.path = t.path;
  state.name = t.name;
  holdFirstScreen(!t.editorScroll && !t.previewScroll);
  setEditorText(t.text, t.eol, t.bom);
  state.lastSaved = t.lastSaved;
  setDirty(t.dirty);
  updateFileLabel();
  try {
    api.syncDoc(t.path);
  } catch (err) {
    // The title lags behind; the tab itself is loaded.
  }
  // After the scroll-to-top that loading the text schedules, so the tab's own
  // places win; a tab left again within the frame keeps what it had.
  requestAnimationFrame(() => {
    if (state.activeKey !== t.key) return;
    const caret = Math.min(Math.max(0, t.cursor || 0), editorView.value.length);
    editorView.setSelectionRange(caret, caret);
    editorView.scrollTop = t.editorScroll || 0;
    restorePreviewScroll(t.previewScroll || 0, t.previewPlace);
    // Each pane is back where the tab had it: neither carries the other off.
    notePlacedScroll(editorView, editorView.scrollTop, false);
    notePlacedScroll(previewScrollBox(), previewScrollBox().scrollTop, false);
    updateCursor();
  });
  renderTabs();
  revealActiveTab();
  highlightTree();
}

// A tab bar wider than the window scrolls: the tab just activated comes into view.
// Only the bar scrolls; nothing around it moves.
function revealActiveTab() {
  const el = tabbarEl.querySelector('.tab.active');
  // The page's first document: the bar shows its one tab from the start.
  if (!el || pageStillParsing()) return;
  const bar = tabbarEl.getBoundingClientRect();
  const tab = el.getBoundingClientRect();
  if (tab.left < bar.left) tabbarEl.scrollLeft -= bar.left - tab.left;
  else if (tab.right > bar.right) tabbarEl.scrollLeft += tab.right - bar.right;
}

function restoreTab(t) {
  captureTab();
  activateTab(t);
}

// Opens a document as a tab: a tab that already shows the file is brought
// forward with its own text; otherwise a blank placeholder gives way, or the
// new tab goes last. Other open modes handle documents themselves.
function openTab(doc) {
  if (state.openMode !== 'tabs') return false;
  captureTab();
  const path = doc && doc.path ? doc.path : null;
  const existing = path === null ? null : state.tabs.find((t) => t.path === path);
  if (existing) {
    restoreTab(existing);
    return true;
  }
  const tab = makeTab(doc);
  const blank = state.tabs.findIndex(isBlankPlaceholder);
  if (blank >= 0) state.tabs.splice(blank, 1, tab);
  else state.tabs.push(tab);
  restoreTab(tab);
  return true;
}

function renderTabs() {
  tabbarEl.hidden = state.openMode !== 'tabs';
  if (tabbarEl.hidden) return;
  const items = state.tabs.map((t) => {
    const el = document.createElement('div');
    el.className = 'tab' + (t.key === state.activeKey ? ' active' : '') + (t.dirty ? ' dirty' : '');
    el.dataset.key = t.key;
    el.title = t.path || t.name || '未命名';
    const dot = document.createElement('span');
    dot.className = 'tab-dot';
    const name = document.createElement('span');
    name.className = 'tab-name';
    name.textContent = t.name || '未命名';
    const close = document.createElement('span');
    close.className = 'tab-close';
    close.dataset.close = t.key;
    close.title = '关闭标签';
    close.innerHTML = TAB_CLOSE_ICON;
    el.append(dot, name, close);
    return el;
  });
  tabbarEl.replaceChildren(...items);
}

async function closeTab(key) {
  const tab = state.tabs.find((t) => t.key === key);
  if (!tab) return;
  if (tab.dirty) {
    const answer = await api.message({
      message: '「' + (tab.name || '未命名') + '」尚未保存',
      detail: '关闭标签会丢失这些修改，是否继续？',
      buttons: ['关闭', '取消'],
    });
    if (answer !== 0) return;
  }
  // The list may have changed while the question was open.
  const index = state.tabs.indexOf(tab);
  if (index < 0) return;
  if (tab.isWelcome) {
    try {
      localStorage.setItem('md-editor-welcome-closed', '1');
    } catch (err) {
      // Only the next start-up is affected: it shows the welcome text again.
    }
  }
  if (tab.key !== state.activeKey) {
    state.tabs.splice(index, 1);
    renderTabs();
    return;
  }
  captureTab();
  state.tabs.splice(index, 1);
  if (state.tabs.length === 0) state.tabs.push(makeTab({ text: '', eol: '\n' }));
  restoreTab(state.tabs[Math.max(0, index - 1)]);
}

function onTabbarClick(e) {
  const close = e.target.closest('.tab-close');
  if (close && tabbarEl.contains(close)) {
    e.stopPropagation();
    closeTab(close.dataset.close);
    return;
  }
  const el = e.target.closest('.tab');
  if (!el || !tabbarEl.contains(el) || el.dataset.key === state.activeKey) return;
  const tab = state.tabs.find((t) => t.key === el.dataset.key);
  if (tab) restoreTab(tab);
}

function initTabBar() {
  tabbarEl.addEventListener('click', onTabbarClick);
  // Switching tabs keeps the keyboard in the editor.
  tabbarEl.addEventListener('mousedown', (e) => e.preventDefault());
}
