// Window shortcuts (`handleShortcut`) and the toolbar buttons: both start the same document and view operations.

// The tree row that holds the keyboard focus, if any: Ctrl+C there copies the file itself.
function focusedTreeRow() {
  const active = document.activeElement;
  if (!active || typeof active.closest !== 'function') return null;
  const row = active.closest('.tree-row');
  return row && row.closest('#sb-body') ? row : null;
}

// Ctrl means Ctrl or Command. Letters compare in lower case, so Shift never
// changes the letter. The checks run in a fixed order; a handled combination
// either stops or lets the later checks see the same event.
function handleShortcut(e) {
  const ctrl = e.ctrlKey || e.metaKey;
  const shift = e.shiftKey;
  const alt = e.altKey;
  const key = typeof e.key === 'string' ? e.key.toLowerCase() : '';

  if (ctrl && key === 'f') {
    e.preventDefault();
    runUserAction(() => openFind());
  }
  if (ctrl && key === 'c' && !shift && !alt) {
    const row = focusedTreeRow();
    if (row && optionalComponents.sidebar) {
      e.preventDefault();
      runUserAction(() => copyFileItem(row.dataset.path));
    }
  }
  if (ctrl && key === 's') {
    e.preventDefault();
    runUserAction(() => doSave(shift));
    return;
  }
  if (ctrl && key === 'n' && !shift && !alt) {
    e.preventDefault();
    runUserAction(() => doNew());
    return;
  }
  if (ctrl && key === 'o' && !shift && !alt) {
    e.preventDefault();
    runUserAction(() => doOpen());
    return;
  }
  if (ctrl && key === 'o' && shift && !alt) {
    e.preventDefault();
    if (optionalComponents.sidebar) runUserAction(() => pickFolder());
    return;
  }
  if (ctrl && key === 'c' && shift && !alt) {
    e.preventDefault();
    runUserAction(() => doCopyAll());
    return;
  }
  if (ctrl && !shift && !alt && (key === '1' || key === '2' || key === '3')) {
    e.preventDefault();
    setMode(VIEW_MODES[Number(key) - 1]);
    return;
  }
  if (ctrl && (key === '=' || key === '+')) {
    e.preventDefault();
    applyZoom(1);
    return;
  }
  if (ctrl && key === '-') {
    e.preventDefault();
    applyZoom(-1);
    return;
  }
  if (ctrl && key === '0') {
    e.preventDefault();
    applyZoom(0);
    return;
  }
  if (key === 'escape' && isMenuShown()) hideMenu();
}

function initShortcuts() {
  window.addEventListener('keydown', handleShortcut);
}

function initToolbar() {
  const bind = (id, action) => {
    document.getElementById(id).addEventListener('click', () => runUserAction(action));
  };
  bind('btn-new', () => doNew());
  bind('btn-open', () => doOpen());
  bind('btn-save', () => doSave(false));
  bind('btn-saveas', () => doSave(true));
  bind('btn-undo', () => runEditorCommand('undo'));
  bind('btn-redo', () => runEditorCommand('redo'));
  bind('btn-find', () => openFind());
  bind('btn-copyall', () => doCopyAll());
  bind('btn-dir', () => doReveal());
  bind('btn-outline', () => toggleOutline());
  initViewControls();
}
