// Splitters: dragging the editor/preview divider and the widths of the folder sidebar and the outline, kept in local storage.

let dragging = false;
let panelDrag = null; // null, 'sidebar' or 'outline'

const SPLIT_MIN_PANE = 220;
// Above this length the editor's place is not measured while dragging: each measure lays
// out the text up to the place once more.
const SPLIT_KEEP_PLACE_CHARS = 300000;
const SIDEBAR_MIN_WIDTH = 180;
const OUTLINE_MIN_WIDTH = 160;

const splitUi = {
  workspace: document.getElementById('workspace'),
  editorPane: document.getElementById('editor-pane'),
  previewPane: document.getElementById('preview-pane'),
  splitter: document.getElementById('splitter'),
  sidebar: document.getElementById('sidebar'),
  sbSplitter: document.getElementById('sb-splitter'),
  outline: document.getElementById('outline'),
  olSplitter: document.getElementById('ol-splitter'),
  // The width each side panel was last dragged to; stored when the drag ends.
  dragged: { sidebar: null, outline: null },
  // What the editor keeps in view while the divider moves and its text wraps anew: a text
  // offset and how far its line stood below the top of the view; a frame request pending.
  anchor: null,
  keepFrame: 0,
  ready: false,
};

const PANEL_DRAGS = {
  sidebar: { storageKey: 'md-editor-sb-w', splitter: () => splitUi.sbSplitter, panel: () => splitUi.sidebar },
  outline: { storageKey: 'md-editor-ol-w', splitter: () => splitUi.olSplitter, panel: () => splitUi.outline },
};

function initSplitters() {
  if (splitUi.ready) return;
  splitUi.ready = true;
  splitUi.splitter.title = '拖动调整宽度';
  splitUi.sbSplitter.title = '拖动调整目录宽度';
  splitUi.olSplitter.title = '拖动调整大纲宽度';
  splitUi.splitter.addEventListener('mousedown', startSplitDrag);
  splitUi.sbSplitter.addEventListener('mousedown', (e) => startPanelDrag(e, 'sidebar'));
  splitUi.olSplitter.addEventListener('mousedown', (e) => startPanelDrag(e, 'outline'));
  document.addEventListener('mousemove', onSplitterMove);
  document.addEventListener('mouseup', endSplitterDrags);
}

function startSplitDrag(e) {
  if (e.button !== 0 || state.mode !== 'split') return;
  splitUi.anchor = editorReadingPlace();
  dragging = true;
  splitUi.splitter.classList.add('dragging');
  document.body.classList.add('resizing');
  e.preventDefault();
}

function startPanelDrag(e, which) {
  const drag = PANEL_DRAGS[which];
  if (e.button !== 0 || drag.panel().hidden) return;
  panelDrag = which;
  drag.splitter().classList.add('dragging');
  document.body.classList.add('resizing');
  e.preventDefault();
}

function onSplitterMove(e) {
  if (!dragging && !panelDrag) return;
  // A release that never reached the page (the pointer left the window) ends the drag here.
  if (!(e.buttons & 1)) {
    endSplitterDrags();
    return;
  }
  const ws = splitUi.workspace.getBoundingClientRect();
  if (dragging) {
    const editorRect = splitUi.editorPane.getBoundingClientRect();
    // The preview keeps its minimum beside whatever side panels are shown, so the divider never
    // pushes the outline out of the window.
    const shared = editorRect.width + splitUi.previewPane.getBoundingClientRect().width;
    const max = Math.min(ws.width - SPLIT_MIN_PANE, shared - SPLIT_MIN_PANE);
    const width = Math.max(SPLIT_MIN_PANE, Math.min(max, e.clientX - editorRect.left));
    splitUi.editorPane.style.flex = `0 0 ${width}px`;
    if (splitUi.anchor && !splitUi.keepFrame) {
      splitUi.keepFrame = requestAnimationFrame(() => {
        splitUi.keepFrame = 0;
        keepReadingPlace();
      });
    }
  } else if (panelDrag === 'sidebar') {
    splitUi.dragged.sidebar = applySidebarWidth(e.clientX - ws.left);
  } else {
    splitUi.dragged.outline = applyOutlineWidth(ws.right - e.clientX);
  }
}

function endSplitterDrags() {
  if (dragging) {
    dragging = false;
    splitUi.splitter.classList.remove('dragging');
    const share = splitUi.editorPane.getBoundingClientRect().width / splitUi.workspace.getBoundingClientRect().width;
    if (share > 0.15 && share < 0.85) storeSplitterValue('md-editor-split-pct', String(share));
    cancelAnimationFrame(splitUi.keepFrame);
    splitUi.keepFrame = 0;
    keepReadingPlace();
    splitUi.anchor = null;
  }
  if (panelDrag) {
    const drag = PANEL_DRAGS[panelDrag];
    const width = splitUi.dragged[panelDrag];
    if (width !== null) storeSplitterValue(drag.storageKey, String(width));
    drag.splitter().classList.remove('dragging');
    panelDrag = null;
  }
  document.body.classList.remove('resizing');
}

// The place the reader is at: the caret's line when it is in view, else the first line
// in view; null when the editor is not shown or its text is too long to measure.
function editorReadingPlace() {
  const editor = editorView;
  if (!editor.clientHeight || editor.value.length > SPLIT_KEEP_PLACE_CHARS) return null;
  const padTop = parseFloat(getComputedStyle(editorEl).paddingTop) || 0;
  const view = editor.scrollTop - padTop;
  const caret = editor.selectionStart;
  const caretTop = editorLineTop(caret, 0);
  if (caretTop >= view && caretTop + editorLineHeight() <= view + editor.clientHeight) {
    return { offset: caret, shift: caretTop - view };
  }
  // The first offset whose line starts at or below the top of the view.
  let lo = 0;
  let hi = editor.value.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (editorLineTop(mid, 0) >= view) hi = mid;
    else lo = mid + 1;
  }
  return { offset: lo, shift: editorLineTop(lo, 0) - view };
}

// Puts the kept place back where it stood in the view, after the text has wrapped anew.
function keepReadingPlace() {
  const place = splitUi.anchor;
  if (!place || !editorView.clientHeight) return;
  const padTop = parseFloat(getComputedStyle(editorEl).paddingTop) || 0;
  editorView.scrollTop = editorLineTop(place.offset, 0) - place.shift + padTop;
}

function storeSplitterValue(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    console.error('splitters: a width could not be stored', key, err);
  }
}

function clampPanelWidth(width, min) {
  const max = Math.floor(splitUi.workspace.getBoundingClientRect().width * 0.6);
  return Math.max(min, Math.min(max, width));
}

function applySidebarWidth(width) {
  const used = clampPanelWidth(width, SIDEBAR_MIN_WIDTH);
  splitUi.sidebar.style.flex = `0 0 ${used}px`;
  return used;
}

function applyOutlineWidth(width) {
  const used = clampPanelWidth(width, OUTLINE_MIN_WIDTH);
  splitUi.outline.style.flex = `0 0 ${used}px`;
  return used;
}

function restorePanelWidths() {
  const stored = [['md-editor-sb-w', applySidebarWidth], ['md-editor-ol-w', applyOutlineWidth]];
  for (const [key, apply] of stored) {
    let value = null;
    try {
      value = localStorage.getItem(key);
    } catch (err) {
      continue;
    }
    const width = parseInt(value, 10);
    if (width) apply(width);
  }
}
