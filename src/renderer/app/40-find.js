// Find bar: the search of the current document, its count, and the marks in the editor's highlight layer and in the preview.

const findUi = {
  // The occurrences' offsets in the editor's text, the chosen one (-1: none) and the preview's marks.
  matches: [],
  index: -1,
  previewHits: [],
  // The preview's mark shown as the chosen occurrence, if any.
  previewActive: null,
  bar: document.getElementById('findbar'),
  input: document.getElementById('find-input'),
  count: document.getElementById('find-count'),
  layer: document.getElementById('editor-hl'),
  editor: editorView,
  preview: document.getElementById('preview'),
  // The text and query that `matches` was counted on; null once the search is cleared.
  countedText: null,
  countedQuery: null,
  // What the highlight layer shows now, so choosing another occurrence only moves the active
  // mark instead of laying out the whole document again.
  layerText: null,
  layerQuery: null,
  layerActive: -1,
  // The query that the preview's marks show; null when it has none; and the task that shows
  // the chosen occurrence there when its block is not in a long preview yet.
  previewQuery: null,
  previewFollow: 0,
  // Marks put off while typing in a long document: the timer, whether a typed query still has
  // to choose its first occurrence, and whether marks are being built now without delay.
  pendingMarks: 0,
  pendingQueryTyped: false,
  buildingMarks: false,
  ready: false,
};

function initFind() {
  if (findUi.ready) return;
  findUi.ready = true;
  findUi.input.addEventListener('input', onFindInput);
  findUi.input.addEventListener('keydown', onFindKey);
  document.getElementById('find-prev').addEventListener('click', () => findNext(true));
  document.getElementById('find-next').addEventListener('click', () => findNext(false));
  document.getElementById('find-close').addEventListener('click', closeFind);
  // A click on a bar button leaves the focus where it was, so typing and Enter go on in the field.
  for (const button of findUi.bar.querySelectorAll('button')) {
    button.addEventListener('mousedown', (e) => e.preventDefault());
  }
  // The editor's client box changes with the window, the splitters and its scroll bar; the layer must follow.
  new ResizeObserver(() => { if (findUi.layer.firstChild) fitLayerToEditor(findUi.layer); }).observe(editorEl);
  // Scroll events do not bubble; caught on the way down, they tell of either pane's scrolling.
  document.addEventListener('scroll', onFindScroll, { capture: true, passive: true });
}

function findQuery() {
  return findUi.input.value;
}

function openFind() {
  // A long document's text is folded, and a long preview's texts read, ahead of the first query.
  foldEditorTextAhead();
  if (previewWindowed()) readPreviewTextsLater();
  findUi.bar.hidden = false;
  findUi.input.focus();
  findUi.input.select();
  if (state.mode === 'read') setMode('split');
}

function closeFind() {
  cancelPutOffMarks();
  clearTimeout(findUi.previewFollow);
  findUi.previewFollow = 0;
  stopFindIdle();
  stopReadingPreviewTexts();
  forgetShownInPreview();
  forgetFoldedEditorText();
  findUi.bar.hidden = true;
  findUi.matches = [];
  findUi.index = -1;
  findUi.countedText = null;
  findUi.count.textContent = '';
  clearPreviewHits();
  clearEditorLayer();
  findUi.editor.focus();
}

// Lower case that keeps every character's length, so offsets found in the folded text are
// offsets in the original. Only a few characters change length in lower case (such as "İ");
// those are kept as they are.
function foldCase(text) {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const ch of text) {
    const l = ch.toLowerCase();
    out += l.length === ch.length ? l : ch;
  }
  return out;
}

// Start offsets of the query in the text, ignoring case, from left to right and never overlapping.
function matchOffsets(text, query) {
  return foldedOffsets(foldCase(text), foldCase(query));
}

// How often `needle` occurs in `haystack`, both folded, counted as `matchOffsets` does.
function countFolded(haystack, needle) {
  let n = 0;
  if (needle) for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) n++;
  return n;
}

// Start offsets of the folded needle in the folded text, in a typed array: half a million
// offsets pushed onto a list one by one take twice as long.
function foldedOffsets(haystack, needle) {
  if (!needle) return new Int32Array(0);
  let out = new Int32Array(1024);
  let n = 0;
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
    if (n === out.length) {
      const grown = new Int32Array(2 * n);
      grown.set(out);
      out = grown;
    }
    out[n++] = at;
  }
  return out.slice(0, n);
}

function collectMatches() {
  const previous = findUi.matches;
  findUi.matches = [];
  const query = findQuery();
  if (!query) {
    findUi.countedText = null;
    findUi.count.textContent = '';
    return;
  }
  const text = findUi.editor.value;
  // The same text and query give the same offsets; a long document is not scanned again.
  const same = text === findUi.countedText && query === findUi.countedQuery;
  findUi.matches = same ? previous : foldedOffsets(foldedEditorText(text), foldCase(query));
  findUi.countedText = text;
  findUi.countedQuery = query;
  findUi.count.textContent = findUi.matches.length ? `共 ${findUi.matches.length} 处` : '无匹配';
}

function onFindInput() {
  collectMatches();
  findUi.index = -1;
  // Taking marks away is quick in any document; only building them may wait. With very many
  // occurrences only those near the view are built at once, so they need not wait either.
  if (findQuery() && marksMustWait() && !manyOccurrences()) {
    putOffMarks(true);
  } else {
    cancelPutOffMarks();
    findUi.buildingMarks = true;
    try {
      markFindQuery();
    } finally {
      findUi.buildingMarks = false;
    }
  }
}

function markFindQuery() {
  highlightPreview();
  // Choosing the first occurrence builds the layer; with none, the old marks go.
  if (findUi.matches.length) selectMatch(0);
  else highlightEditorLayer();
}

function onFindKey(e) {
  // Enter that commits an input method's composition belongs to the input method.
  if (e.isComposing || e.keyCode === 229) return;
  if (e.key === 'Enter') {
    e.preventDefault();
    findNext(e.shiftKey);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    closeFind();
  }
}

function findNext(backwards) {
  if (findUi.bar.hidden || !findQuery()) return;
  flushFindMarks();
  // The user asked for an occurrence: whatever marks it needs are built now.
  findUi.buildingMarks = true;
  try {
    collectMatches();
    const n = findUi.matches.length;
    if (!n) return;
    // A query kept from before the bar was closed has no marks in the preview yet.
    if (findUi.previewQuery !== findQuery()) highlightPreview();
    if (findUi.index < 0) selectMatch(backwards ? n - 1 : 0);
    else selectMatch(backwards ? findUi.index - 1 : findUi.index + 1);
  } finally {
    findUi.buildingMarks = false;
  }
}

function selectMatch(ordinal) {
  const n = findUi.matches.length;
  if (!n) return;
  findUi.index = ((ordinal % n) + n) % n;
  const editor = findUi.editor;
  const start = findUi.matches[findUi.index];
  const keepFieldFocus = document.activeElement === findUi.input;
  editor.batch(() => {
    editor.setSelectionRange(start, start + findQuery().length);
    if (!keepFieldFocus) editor.focus({ preventScroll: true });
    // The layer comes first: its active mark tells where the editor draws the occurrence.
    highlightEditorLayer();
    scrollEditorToMatch(start);
  });

  // An occurrence the preview does not show (an image's alt text) leaves the preview where it is;
  // one in a preview not counted yet is shown there once it is. One whose block a long preview
  // has not put in is shown in a task of its own: bringing in that block and those around it
  // lays out much of the preview.
  findManyUi.centreWhenRead = findUi.previewQuery !== findQuery();
  clearTimeout(findUi.previewFollow);
  findUi.previewFollow = 0;
  if (previewMarkNotIn(previewOrdinalFor(findUi.index))) {
    showPreviewActive(null);
    findUi.previewFollow = setTimeout(showChosenInPreview, 0);
  } else {
    showChosenInPreview();
  }
  // Both panes now show the occurrence; scroll sync must not carry one pane's move to the other.
  notePlacedScroll(editor, editor.scrollTop, false);
  followEditorScroll();
  findUi.count.textContent = `${findUi.index + 1} / ${n}`;
}

function showChosenInPreview() {
  findUi.previewFollow = 0;
  if (findUi.bar.hidden || findUi.index < 0) return;
  const hit = previewHitFor(findUi.index);
  showPreviewActive(hit);
  if (hit) centerInPreview(hit);
  notePlacedScroll(previewScrollBox(), previewScrollBox().scrollTop, false);
}

function editorLineHeight() {
  const px = parseFloat(getComputedStyle(editorEl).lineHeight);
  return px > 0 ? px : 23;
}

// Scrolls the editor when the occurrence lies above the view or in its last 80 px or below.
function scrollEditorToMatch(start) {
  const editor = findUi.editor;
  const mark = findUi.layerText === null ? null : layerMarkFor(findUi.index);
  let target = mark ? markLineTop(mark) : null;
  if (target === null) target = editor.lineTopAt(start) ?? countLineBreaks(editor.value, start) * editorLineHeight();
  const view = editor.clientHeight;
  if (target < editor.scrollTop || target > editor.scrollTop + view - 80) {
    editor.scrollTop = Math.max(0, target - view / 2);
  }
}

// Top of the visual line that holds the mark, in the editor's content coordinates without its
// top padding: wrapped lines count, so long paragraphs do not push the occurrence out of view.
function markLineTop(mark) {
  const layer = findUi.layer;
  if (!layer.clientHeight) return null;
  const padTop = parseFloat(getComputedStyle(layer).paddingTop) || 0;
  const lh = editorLineHeight();
  return Math.floor((mark.offsetTop - padTop) / lh + 0.001) * lh;
}

function countLineBreaks(text, end) {
  let n = 0;
  for (let i = text.indexOf('\n'); i !== -1 && i < end; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

function centerInPreview(el) {
  const box = previewScrollBox();
  const boxRect = box.getBoundingClientRect();
  const rect = el.getBoundingClientRect();
  box.scrollTop += rect.top - boxRect.top - (box.clientHeight - rect.height) / 2;
  // A long preview brings in the blocks around it before the frame shows them.
  followPreviewWindow();
}
