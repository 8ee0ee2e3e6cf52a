// Folder sidebar: the panel and its root, the folder shown as a tree beside the editor, following
// the opened file and remembered across starts. Offers `initSidebarControls`, `initSidebar`,
// `showSidebar`, `toggleTree`, `pickFolder`, `setDir`, `shortName`, `syncDirForFile` and
// `openDroppedPath`; the rows are in the tree-rows file, their context menu in the tree-menu file.

const sidebar = {
  // The user has put the sidebar away; only a user action shows it again.
  sbDismissed: false,
  // Numbers the reads of folders being expanded: only the latest one is applied.
  treeToken: 0,
  // Numbers the root changes (start-up read, chosen folder, opened file's folder, dropped
  // folder): a listing that answers after a newer change was started is dropped.
  rootToken: 0,
  // Watches the blocks of rows that are still far from the view.
  blockObserver: null,
  ready: false,
  panel: document.getElementById('sidebar'),
  splitter: document.getElementById('sb-splitter'),
  toggle: document.getElementById('btn-tree'),
  title: document.getElementById('sb-title'),
  body: document.getElementById('sb-body'),
};

const SIDEBAR_GUIDE_TIP = '把文件夹拖进窗口，或点「选择文件夹」';

function initSidebarControls() {
  if (sidebar.ready) return;
  sidebar.ready = true;
  document.getElementById('sb-pick').addEventListener('click', () => runUserAction(() => pickFolder()));
  document.getElementById('sb-close').addEventListener('click', () => {
    sidebar.sbDismissed = true;
    showSidebar(false);
  });
  sidebar.body.addEventListener('dblclick', onTreeDoubleClick);
  sidebar.body.addEventListener('contextmenu', onTreeContextMenu);
}

// ---------- Showing and hiding ----------

function showSidebar(flag) {
  sidebar.panel.hidden = !flag;
  sidebar.splitter.hidden = !flag;
  sidebar.toggle.classList.toggle('on', Boolean(flag));
  writeStoredSetting(SETTING_KEYS.sidebar, flag ? '0' : '1');
}

function toggleTree() {
  if (!sidebar.panel.hidden) {
    sidebar.sbDismissed = true;
    showSidebar(false);
    return undefined;
  }
  // Without a root there is nothing to show until a folder is chosen.
  if (state.dir === null) return pickFolder();
  sidebar.sbDismissed = false;
  showSidebar(true);
  return undefined;
}

function showEmptySidebar() {
  sidebar.title.textContent = '目录';
  sidebar.title.title = SIDEBAR_GUIDE_TIP;
  const tip = document.createElement('div');
  tip.className = 'sb-tip';
  const sub = document.createElement('div');
  sub.className = 'sb-tip-sub';
  sub.textContent = '把文件夹拖进窗口，或点下面的按钮';
  const pick = document.createElement('button');
  pick.type = 'button';
  pick.className = 'sb-pick-btn';
  pick.textContent = '选择文件夹';
  pick.addEventListener('click', () => runUserAction(() => pickFolder()));
  tip.append('还没有打开文件夹', sub, pick);
  sidebar.body.replaceChildren(tip);
}

// ---------- The root ----------

async function initSidebar() {
  sidebar.sbDismissed = readStoredSetting(SETTING_KEYS.sidebar) === '1';
  const stored = readStoredSetting(SETTING_KEYS.dir);
  // A file opened while the page started has already moved the root; the remembered
  // folder must not take its place afterwards.
  if (stored && sidebar.rootToken === 0) {
    await changeRoot(() => listFolder(stored), false, () => {
      try {
        localStorage.removeItem(SETTING_KEYS.dir);
      } catch (err) {
        // The next start tries the folder again and removes it then.
      }
    });
  }
  if (state.dir === null) showEmptySidebar();
  showSidebar(!sidebar.sbDismissed);
}

// Makes the folder that `read` lists the root, unless a newer root change was started
// meanwhile. `onFailure` runs for an answer without `ok` that is still the newest.
async function changeRoot(read, force, onFailure) {
  const token = ++sidebar.rootToken;
  const result = await read();
  if (token !== sidebar.rootToken) return;
  if (result && result.ok) setDir(result, force);
  else if (onFailure) onFailure();
}

// A refused read counts as a failed one.
async function listFolder(path) {
  try {
    return await api.dirRead(path);
  } catch (err) {
    console.error('sidebar: cannot list ' + path, err);
    return null;
  }
}

// A dismissed dialog or a failed listing shows nothing.
function pickFolder() {
  return changeRoot(async () => {
    try {
      return await api.dirOpen();
    } catch (err) {
      console.error('sidebar: the folder dialog failed', err);
      return null;
    }
  }, true);
}

// Builds the tree afresh from a folder listing: expanded sub-folders are forgotten.
function setDir(result, force) {
  if (!result || !result.ok) return;
  if (force) sidebar.sbDismissed = false;
  state.dir = result.path;
  writeStoredSetting(SETTING_KEYS.dir, result.path);
  sidebar.title.textContent = result.name || shortName(result.path);
  sidebar.title.title = result.path;
  const entries = Array.isArray(result.entries) ? result.entries : [];
  // The old tree goes as a whole; its blocks need no watching any more.
  if (sidebar.blockObserver) sidebar.blockObserver.disconnect();
  if (entries.length) {
    sidebar.body.replaceChildren(treeRows(entries, 0));
  } else {
    const tip = document.createElement('div');
    tip.className = 'sb-tip';
    tip.textContent = '这个文件夹里没有 Markdown 文件';
    sidebar.body.replaceChildren(tip);
  }
  if (!sidebar.sbDismissed) showSidebar(true);
  highlightTree();
}

// The last non-empty piece of a path split at "\" and "/"; the whole text when none remains.
function shortName(path) {
  const text = String(path);
  const pieces = text.split(/[\\/]/).filter((piece) => piece !== '');
  return pieces.length ? pieces[pieces.length - 1] : text;
}

// The folder of a file path: everything before its last separator, when a name follows it.
function folderOf(path) {
  const text = String(path);
  const cut = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
  return cut < 0 || cut === text.length - 1 ? text : text.slice(0, cut);
}

async function syncDirForFile(path) {
  if (!path) return;
  const folder = folderOf(path);
  if (folder === '' || folder === String(path)) return;
  if (folder === state.dir) {
    // Still a root change: a listing of another folder asked for earlier is now stale.
    sidebar.rootToken++;
    highlightTree();
    return;
  }
  await changeRoot(() => listFolder(folder), false);
}

// A dropped folder becomes the root; anything else is opened as a document.
async function openDroppedPath(path) {
  const token = ++sidebar.rootToken;
  const result = await listFolder(path);
  if (result && result.ok) {
    if (token === sidebar.rootToken) setDir(result, true);
    return;
  }
  await doOpenPath(path);
}
