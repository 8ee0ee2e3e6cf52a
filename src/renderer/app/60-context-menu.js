// Context menus: the one menu element shared by the editor, the preview and the folder tree (`showMenu`, `hideMenu`), and the editor's and the preview's own menus.

const ctxMenuEl = document.getElementById('ctxmenu');

// Shortcut texts of the editor menu's native editing items.
const KEY = Object.freeze({
  cut: 'Ctrl+X',
  copy: 'Ctrl+C',
  paste: 'Ctrl+V',
  selectAll: 'Ctrl+A',
  undo: 'Ctrl+Z',
  redo: 'Ctrl+Y',
});

// Items are built from ContextMenuItem records: { sep: true } or
// { label, kbd?, disabled?, action }. Labels come partly from documents and file
// names (the tree's menu), so every text goes in as text, never as markup.
function buildMenu(items) {
  ctxMenuEl.replaceChildren();
  for (const item of items) {
    if (item.sep) {
      const sep = document.createElement('div');
      sep.className = 'ctx-sep';
      ctxMenuEl.append(sep);
      continue;
    }
    const row = document.createElement('div');
    row.className = item.disabled ? 'ctx-item disabled' : 'ctx-item';
    const label = document.createElement('span');
    label.className = 'ctx-label';
    label.textContent = String(item.label);
    row.append(label);
    if (item.kbd) {
      const kbd = document.createElement('span');
      kbd.className = 'kbd';
      kbd.textContent = String(item.kbd);
      row.append(kbd);
    }
    row.addEventListener('click', () => {
      if (item.disabled) return;
      hideMenu();
      if (typeof item.action === 'function') runUserAction(item.action);
    });
    ctxMenuEl.append(row);
  }
}

// x, y: the pointer in window coordinates. The menu ends at least 8 px inside the
// right and bottom edges, but never starts closer than 6 px to the left and top.
function showMenu(x, y, items) {
  buildMenu(items);
  ctxMenuEl.style.left = '0px';
  ctxMenuEl.style.top = '0px';
  ctxMenuEl.hidden = false;
  const width = ctxMenuEl.offsetWidth;
  const height = ctxMenuEl.offsetHeight;
  const left = Math.max(6, Math.min(x, window.innerWidth - width - 8));
  const top = Math.max(6, Math.min(y, window.innerHeight - height - 8));
  ctxMenuEl.style.left = `${left}px`;
  ctxMenuEl.style.top = `${top}px`;
}

function hideMenu() {
  ctxMenuEl.hidden = true;
}

function isMenuShown() {
  return !ctxMenuEl.hidden;
}

function editorMenuItems(hasSelection) {
  const native = (command) => () => runEditorCommand(command);
  return [
    { label: '撤销', kbd: KEY.undo, action: native('undo') },
    { label: '重做', kbd: KEY.redo, action: native('redo') },
    { sep: true },
    { label: '剪切', kbd: KEY.cut, disabled: !hasSelection, action: native('cut') },
    { label: '复制', kbd: KEY.copy, disabled: !hasSelection, action: native('copy') },
    { label: '粘贴', kbd: KEY.paste, action: () => pasteIntoEditor() },
    { label: '全选', kbd: KEY.selectAll, action: () => selectAllInEditor() },
    { sep: true },
    { label: '复制全文', kbd: 'Ctrl+Shift+C', action: () => doCopyAll() },
    { label: '打开文件所在文件夹', kbd: 'Ctrl+Shift+O', action: () => doReveal() },
  ];
}

function previewMenuItems(selectedText) {
  return [
    { label: '复制选中内容', kbd: 'Ctrl+C', disabled: !selectedText, action: () => copyPreviewSelection(selectedText) },
    { label: '复制全文', kbd: 'Ctrl+Shift+C', action: () => doCopyAll() },
    { sep: true },
    { label: '打开文件所在文件夹', kbd: 'Ctrl+Shift+O', action: () => doReveal() },
  ];
}

// The notice claims success, so it waits for the host's answer: a refused write
// shows nothing rather than a false "copied".
async function copyPreviewSelection(text) {
  try {
    await api.writeClipboard(text);
  } catch (err) {
    console.error('复制选中内容失败：', err);
    return;
  }
  toast('已复制选中内容');
}

function initContextMenus() {
  editorView.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    const hasSelection = editorView.selectionStart !== editorView.selectionEnd;
    showMenu(e.clientX, e.clientY, editorMenuItems(hasSelection));
  });
  document.getElementById('preview-pane').addEventListener('contextmenu', (e) => {
    e.preventDefault();
    showMenu(e.clientX, e.clientY, previewMenuItems(previewSelectionText()));
  });
  // A press inside the menu must not take the focus or the selection from the
  // editor, or "剪切" and "复制" would act on nothing.
  ctxMenuEl.addEventListener('mousedown', (e) => {
    e.preventDefault();
    e.stopPropagation();
  });
  ctxMenuEl.addEventListener('contextmenu', (e) => e.preventDefault());
  // Capture phase: a component that stops a press from bubbling still closes the menu.
  window.addEventListener('mousedown', (e) => {
    if (isMenuShown() && !ctxMenuEl.contains(e.target)) hideMenu();
  }, true);
  window.addEventListener('blur', hideMenu);
  window.addEventListener('resize', hideMenu);
}
