// Find marks: the editor's highlight layer under the text and the marks in the preview, built at once or, in a long document, after a pause in typing.

// The editor metrics the layer must share so that it wraps every line exactly as the editor does.
const EDITOR_METRICS = [
  'font-family', 'font-size', 'font-weight', 'font-style', 'font-stretch', 'font-kerning', 'text-rendering',
  'font-variant-ligatures', 'font-feature-settings', 'line-height', 'letter-spacing', 'word-spacing',
  'tab-size', 'text-indent', 'text-transform', 'padding-top', 'padding-right', 'padding-bottom', 'padding-left',
];

// In a long document, building the marks lays out the whole text in both panes, which takes
// far longer than a keystroke may. There, the marks that typing asks for (a query typed into
// the field, a render after typing in the editor) are built once typing pauses; the count
// follows at once, and Enter or the buttons build whatever is still due before they choose.
const FIND_DEFER_CHARS = 50000;
const FIND_DEFER_MS = 250;

function isLongDocument() {
  return findUi.editor.value.length > FIND_DEFER_CHARS;
}

function marksMustWait() {
  return !findUi.buildingMarks && isLongDocument();
}

function putOffMarks(queryTyped) {
  clearTimeout(findUi.pendingMarks);
  findUi.pendingQueryTyped = findUi.pendingQueryTyped || queryTyped;
  findUi.pendingMarks = setTimeout(flushFindMarks, FIND_DEFER_MS);
}

function cancelPutOffMarks() {
  clearTimeout(findUi.pendingMarks);
  findUi.pendingMarks = 0;
  findUi.pendingQueryTyped = false;
}

// Builds, at once, the marks that were put off.
function flushFindMarks() {
  if (!findUi.pendingMarks) return;
  const queryTyped = findUi.pendingQueryTyped;
  cancelPutOffMarks();
  if (findUi.bar.hidden) return;
  findUi.buildingMarks = true;
  try {
    if (queryTyped) {
      collectMatches();
      findUi.index = -1;
      markFindQuery();
    } else {
      highlightEditorLayer();
      highlightPreview();
    }
  } finally {
    findUi.buildingMarks = false;
  }
}

// Gives an element (the layer, or a measuring copy of it) the editor's client box and text metrics.
function fitLayerToEditor(el) {
  const editor = editorEl;
  const style = getComputedStyle(editor);
  for (const name of EDITOR_METRICS) el.style.setProperty(name, style.getPropertyValue(name));
  el.style.left = `${editor.offsetLeft + editor.clientLeft}px`;
  el.style.top = `${editor.offsetTop + editor.clientTop}px`;
  // The client box leaves out the editor's scroll bar, so both wrap at the same width.
  el.style.width = `${editor.clientWidth}px`;
  el.style.height = `${editor.clientHeight}px`;
}

function highlightEditorLayer() {
  const layer = findUi.layer;
  const query = findQuery();
  if (findUi.bar.hidden || !query) {
    clearEditorLayer();
    return;
  }
  findManyUi.layerOff = false;
  layer.classList.remove('find-layer-off');
  const text = findUi.editor.value;
  // A document loaded without an input event (a tab switch) is counted afresh.
  if (text !== findUi.countedText || query !== findUi.countedQuery) collectMatches();
  // The long-document editor marks the lines it draws itself.
  if (findUi.editor.large) {
    clearLayer();
    findUi.editor.showFindMarks(query, findUi.index >= 0 ? findUi.matches[findUi.index] : -1);
    return;
  }
  // A long text is laid out in blocks that each change on their own, whatever the count.
  if (isLongDocument() || manyOccurrences()) {
    highlightLayerInBlocks(text, query);
    return;
  }
  // Without an occurrence the layer shows nothing, so it need not hold the text either.
  if (!findUi.matches.length) {
    clearEditorLayer();
    return;
  }
  fitLayerToEditor(layer);
  if (text === findUi.layerText && query === findUi.layerQuery && !layerInBlocks()) {
    markLayerActive(findUi.index);
  } else {
    forgetLayerBlocks();
    layer.innerHTML = editorLayerHtml(text, query);
    findUi.layerText = text;
    findUi.layerQuery = query;
    findUi.layerActive = findUi.index;
  }
  followEditorScroll();
}

// The editor's text, escaped, with a mark around each occurrence; the current one is active.
function editorLayerHtml(text, query) {
  // The editor keeps a line for the caret after a final line break, which a block of text does
  // not: one more line lets the layer scroll as far as the editor does.
  return `${markedTextHtml(text, query, 0, text.length, 0, findUi.matches.length)}\n `;
}

// The text from `from` to `to`, escaped, with a mark around occurrences `lo` to `hi` - 1.
function markedTextHtml(text, query, from, to, lo, hi) {
  const esc = MD.escapeHtml;
  const parts = [];
  let pos = from;
  for (let k = lo; k < hi; k++) {
    const start = findUi.matches[k];
    const end = start + query.length;
    parts.push(esc(text.slice(pos, start)), k === findUi.index ? '<mark class="find-hit-active">' : '<mark>',
      esc(text.slice(start, end)), '</mark>');
    pos = end;
  }
  parts.push(esc(text.slice(pos, to)));
  return parts.join('');
}

function markLayerActive(index) {
  if (index === findUi.layerActive) return;
  const old = layerMarkFor(findUi.layerActive);
  if (old) old.className = '';
  const mark = layerMarkFor(index);
  if (mark) mark.className = 'find-hit-active';
  findUi.layerActive = index;
}

function clearEditorLayer() {
  clearLayer();
  findUi.editor.showFindMarks(null);
}

function clearLayer() {
  // Taking tens of thousands of marks out of the layer takes a while: it leaves sight at once
  // and its blocks go later.
  const blocks = findManyUi.blocks;
  if (blocks.length && blocks[blocks.length - 1].hi >= FIND_MANY_FROM) {
    retireLayerBlocks();
  } else {
    forgetLayerBlocks();
    findUi.layer.textContent = '';
  }
  findUi.layerText = null;
  findUi.layerQuery = null;
  findUi.layerActive = -1;
}

function followEditorScroll() {
  const layer = findUi.layer;
  // A layer in blocks must reach below the view first, or its scrolling would stop short.
  if (layerInBlocks()) attachLayerNearView();
  if (!layer.firstChild) return;
  layer.scrollTop = findUi.editor.scrollTop;
  layer.scrollLeft = findUi.editor.scrollLeft;
}

// The preview's marks stop counting; they are taken out at once when few, else near the view
// first and the rest in idle tasks.
function clearPreviewHits() {
  forgetPreviewHits();
  retirePreviewMarks();
}

function forgetPreviewHits() {
  findUi.previewHits = [];
  findUi.previewQuery = null;
  showPreviewActive(null);
  forgetPreviewUnits();
}

function highlightPreview() {
  forgetPreviewHits();
  const query = findQuery();
  if (findUi.bar.hidden || !query) {
    retirePreviewMarks();
    return;
  }
  // The marks stay meanwhile: where a render kept a block, they still mark its occurrences.
  if (marksMustWait()) {
    putOffMarks(false);
    return;
  }
  // A long preview's blocks are read and counted in idle tasks: walking its tens of thousands of
  // blocks takes tens of milliseconds even when all are read.
  if (previewWindowed()) {
    readPreviewTextsLater();
    return;
  }
  findUi.previewQuery = query;
  findManyUi.centreWhenRead = false;
  countPreviewUnits(query, false);
  markPreviewQuery();
}

function markPreviewQuery() {
  if (manyOccurrences()) markNearView();
  else markAllPreviewUnits();
  showChosenLook();
}

// The chosen occurrence's look among the preview's marks. A block that a long preview has not
// put in is not brought in for it: it takes the look when it comes in.
function showChosenLook() {
  const ordinal = findUi.index >= 0 ? previewOrdinalFor(findUi.index) : -1;
  if (!previewMarkNotIn(ordinal)) {
    showPreviewActive(ordinal < 0 ? null : previewMarkAt(ordinal));
    return;
  }
  showPreviewActive(null);
  findManyUi.activeOrdinal = ordinal;
}

// The texts of a long preview's blocks are all read: the query is counted in them in a task of
// its own, and its marks near the view come in a later one (a block replaced meanwhile is read
// first).
function previewTextsCameIn() {
  findManyUi.readTimer = 0;
  const query = findQuery();
  if (findUi.bar.hidden || !query || findUi.previewQuery === query || findUi.pendingMarks) {
    findManyUi.centreWhenRead = false;
    return;
  }
  if (!countPreviewUnits(query, true)) {
    readPreviewTextsLater();
    return;
  }
  findUi.previewQuery = query;
  findManyUi.readTimer = setTimeout(groupCountedPreview, 0);
}

// Which occurrences the preview does not show is worked out in a task of its own too: a pass
// over the whole text.
function groupCountedPreview() {
  findManyUi.readTimer = 0;
  if (findUi.bar.hidden || findUi.previewQuery !== findQuery()) return;
  if (previewHitCount() !== findUi.matches.length) occurrencesHiddenInPreview();
  findManyUi.readTimer = setTimeout(markCountedPreview, 0);
}

// An occurrence chosen meanwhile is shown in the preview as it would have been at once.
function markCountedPreview() {
  findManyUi.readTimer = 0;
  const centre = findManyUi.centreWhenRead;
  findManyUi.centreWhenRead = false;
  if (findUi.bar.hidden || findUi.previewQuery !== findQuery()) return;
  markPreviewQuery();
  if (!centre) return;
  // One chosen meanwhile is brought into view; one in a block not in, in a task of its own.
  if (findUi.previewActive) {
    centerInPreview(findUi.previewActive);
    notePlacedScroll(previewScrollBox(), previewScrollBox().scrollTop, false);
  } else if (findManyUi.activeOrdinal >= 0) {
    findUi.previewFollow = setTimeout(showChosenInPreview, 0);
  }
}

// Shows `hit` (or nothing) as the chosen occurrence among the preview's marks.
function showPreviewActive(hit) {
  const old = findUi.previewActive;
  if (old && old !== hit) old.classList.remove('find-hit-active');
  if (hit) hit.classList.add('find-hit-active');
  findUi.previewActive = hit;
  findManyUi.activeOrdinal = hit ? findManyUi.lastOrdinal : -1;
}

// Wraps each occurrence in the text nodes in a mark; gives the marks in document order.
function markPreviewNodes(nodes, query) {
  const marks = [];
  for (const node of nodes) {
    const offsets = matchOffsets(node.data, query);
    const nodeMarks = [];
    // From the last occurrence back, so the earlier offsets still point into `node`.
    for (let k = offsets.length - 1; k >= 0; k--) {
      try {
        const hitText = node.splitText(offsets[k]);
        hitText.splitText(query.length);
        const mark = document.createElement('mark');
        mark.className = 'find-hit';
        hitText.parentNode.replaceChild(mark, hitText);
        mark.appendChild(hitText);
        nodeMarks.push(mark);
      } catch (err) {
        console.error('find: an occurrence in the preview could not be marked', err);
      }
    }
    for (let k = nodeMarks.length - 1; k >= 0; k--) marks.push(nodeMarks[k]);
  }
  return marks;
}
