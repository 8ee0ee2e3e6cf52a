// Folder tree rows: building them from a listing, the open-file mark (`highlightTree`), expanding
// folders (`toggleDirRow`) and opening a file by double click (`openFromTree`).

// Rows are grouped in blocks of 100. Every block but a listing's first starts out far: it keeps
// only its height and its rows are not displayed until it comes near the view, so a folder of
// thousands of files costs the engine little more than the rows on screen. (The engine's own
// content-visibility still styles every row in WebKitGTK.)
const TREE_ROWS_PER_BLOCK = 100;
const TREE_ROW_HEIGHT = 26;
// A row at depth d is indented by 8 + 14 × d px.
const TREE_INDENT_BASE = 8;
const TREE_INDENT_STEP = 14;

function treeIndent(depth) {
  return TREE_INDENT_BASE + TREE_INDENT_STEP * depth + 'px';
}

// One pass over the entries; names and paths go in as text, never as markup.
function treeRows(entries, depth) {
  const blocks = document.createDocumentFragment();
  const indent = treeIndent(depth);
  for (let start = 0; start < entries.length; start += TREE_ROWS_PER_BLOCK) {
    const part = entries.slice(start, start + TREE_ROWS_PER_BLOCK);
    const block = document.createElement('div');
    block.className = 'tree-block';
    const rows = document.createElement('div');
    rows.className = 'tree-block-rows';
    for (const entry of part) appendTreeRow(rows, entry, depth, indent);
    block.append(rows);
    if (start > 0) holdBlock(block, part.length);
    blocks.append(block);
  }
  return blocks;
}

// A block that has never been near the view holds no expanded folder, so its height is known.
function holdBlock(block, rowCount) {
  block.classList.add('far');
  block.style.height = rowCount * TREE_ROW_HEIGHT + 'px';
  if (!sidebar.blockObserver) {
    sidebar.blockObserver = new IntersectionObserver((seen) => {
      for (const item of seen) if (item.isIntersecting) releaseBlock(item.target);
    }, { root: sidebar.body, rootMargin: `${TREE_ROWS_PER_BLOCK * TREE_ROW_HEIGHT}px 0px` });
  }
  sidebar.blockObserver.observe(block);
}

function releaseBlock(block) {
  if (!block || !block.classList.contains('far')) return;
  block.classList.remove('far');
  block.style.height = '';
  sidebar.blockObserver.unobserve(block);
}

function appendTreeRow(parent, entry, depth, indent) {
  const isDir = entry.isDir === true;
  const row = document.createElement('div');
  row.className = isDir ? 'tree-row is-dir' : 'tree-row';
  row.dataset.path = entry.path;
  row.dataset.depth = String(depth);
  row.title = entry.path;
  row.tabIndex = 0;
  row.style.paddingLeft = indent;
  const twisty = document.createElement('span');
  twisty.className = 'twisty';
  if (isDir) twisty.textContent = '▸';
  const name = document.createElement('span');
  name.className = 'tree-name';
  name.textContent = entry.name;
  row.append(twisty, name);
  parent.append(row);
  if (isDir) {
    // A folder's rows go right after it, read when it is first expanded.
    const children = document.createElement('div');
    children.className = 'tree-children';
    children.hidden = true;
    children.dataset.loaded = '0';
    parent.append(children);
  }
}

// Marks the open file's row: one pass over the rows, loaded but collapsed folders included.
function highlightTree() {
  for (const row of sidebar.body.querySelectorAll('.tree-row.active')) row.classList.remove('active');
  if (!state.path) return;
  for (const row of sidebar.body.getElementsByClassName('tree-row')) {
    if (row.getAttribute('data-path') === state.path) {
      row.classList.add('active');
      releaseBlock(row.closest('.tree-block'));
      scrollRowIntoView(sidebar.body, row);
      return;
    }
  }
}

async function toggleDirRow(row) {
  const box = row.nextElementSibling;
  if (!box || !box.classList.contains('tree-children')) return;
  const twisty = row.querySelector('.twisty');
  if (!box.hidden) {
    box.hidden = true;
    twisty.textContent = '▸';
    return;
  }
  if (box.dataset.loaded === '0') {
    const token = ++sidebar.treeToken;
    const result = await listFolder(row.dataset.path);
    // A newer expansion, or a new root that took the row away, wins.
    if (token !== sidebar.treeToken || !row.isConnected) return;
    if (result && result.ok) {
      const depth = Number(row.dataset.depth) + 1;
      const entries = Array.isArray(result.entries) ? result.entries : [];
      box.replaceChildren(entries.length ? treeRows(entries, depth) : emptyFolderLine(depth));
      box.dataset.loaded = '1';
    }
  }
  // A failed read shows the folder expanded and empty; its next expansion reads again.
  box.hidden = false;
  twisty.textContent = '▾';
}

function emptyFolderLine(depth) {
  const line = document.createElement('div');
  line.className = 'tree-empty';
  line.style.paddingLeft = treeIndent(depth);
  line.textContent = '（空）';
  return line;
}

async function openFromTree(path) {
  if (path === state.path) return;
  // Asked in both open modes.
  if (state.dirty && !(await confirmReplaceDocument())) return;
  let result = null;
  try {
    result = await api.openPath(path);
  } catch (err) {
    console.error('sidebar: cannot open ' + path, err);
  }
  if (result && result.ok) applyOpened(result);
}

function treeRowOf(e) {
  const row = e.target instanceof Element ? e.target.closest('.tree-row') : null;
  return row && sidebar.body.contains(row) ? row : null;
}

function onTreeDoubleClick(e) {
  const row = treeRowOf(e);
  if (!row) return;
  if (row.classList.contains('is-dir')) runUserAction(() => toggleDirRow(row));
  else runUserAction(() => openFromTree(row.dataset.path));
}
