// The folder tree's context menu: open a row's file in a new tab or window, copy the file, its
// content, name or path, and show it in the file manager. Offers `copyFileItem` (also Ctrl+C on a
// focused row).

function onTreeContextMenu(e) {
  const row = treeRowOf(e);
  if (!row) return;
  e.preventDefault();
  e.stopPropagation();
  row.focus();
  showMenu(e.clientX, e.clientY, treeMenuItems(row.dataset.path, row.classList.contains('is-dir'), state.openMode));
}

// `mode` is the open mode at the right click: the first item's label and action follow it.
function treeMenuItems(path, isDir, mode) {
  return [
    { label: mode === 'windows' ? '在新窗口打开' : '在新标签打开', action: () => openInNewWindow(path, mode) },
    { sep: true },
    { label: '复制文件', kbd: 'Ctrl+C', action: () => copyFileItem(path) },
    { label: '复制文件内容', disabled: isDir, action: () => copyFileItemAsText(path) },
    { sep: true },
    { label: '复制文件名', action: () => copyTreeName(path) },
    { label: '复制完整路径', action: () => copyTreePath(path) },
    { sep: true },
    { label: '在资源管理器中显示', action: () => revealTreePath(path) },
  ];
}

// The text a host rejection carries: the host rejects with a text, the engine with an error.
function rejectionText(err) {
  if (err === undefined || err === null) return '';
  if (typeof err === 'object' && err.message !== undefined) return String(err.message);
  return String(err);
}

// Neither mode asks about unsaved changes or moves the tree root.
async function openInNewWindow(path, mode) {
  if (mode === 'windows') {
    try {
      await api.openNewWindow(path);
    } catch (err) {
      console.error('sidebar: no new window for ' + path, err);
      toast('打开失败');
      return;
    }
    toast('已在新窗口打开');
    return;
  }
  let result = null;
  try {
    result = await api.openPath(path);
  } catch (err) {
    console.error('sidebar: cannot open ' + path, err);
  }
  // The open mode may have changed since the right click; then no tab takes the file.
  if (!result || !result.ok || !openTab(result)) {
    toast('打开失败');
    return;
  }
  if (!noteLossyFile(result)) toast('已在新标签打开 ' + (result.name || ''));
}

async function copyFileItem(path) {
  try {
    await api.copyFile(path);
  } catch (err) {
    toast('复制失败：' + (rejectionText(err) || '未知错误'));
    return;
  }
  toast('已复制文件，可在文件夹里粘贴');
}

// A refused clipboard write shows no notice at all.
async function writeClipboardThen(text, notice) {
  try {
    await api.writeClipboard(text);
  } catch (err) {
    console.error('sidebar: the clipboard refused the text', err);
    return;
  }
  toast(notice);
}

async function copyFileItemAsText(path) {
  let result = null;
  try {
    result = await api.readFileText(path);
  } catch (err) {
    console.error('sidebar: cannot read ' + path, err);
  }
  if (!result || !result.ok) {
    toast('读取文件失败');
    return;
  }
  await writeClipboardThen(typeof result.text === 'string' ? result.text : '', '已复制文件内容');
}

function copyTreeName(path) {
  const name = shortName(path);
  return writeClipboardThen(name, '已复制文件名：' + name);
}

function copyTreePath(path) {
  return writeClipboardThen(path, '已复制完整路径');
}

async function revealTreePath(path) {
  try {
    await api.revealPath(path);
  } catch (err) {
    toast('打开失败：' + (rejectionText(err) || '未知错误'));
  }
}
