// Outline panel: the document's headings as rows, the active heading, and jumping to a heading.

let outlineItems = [];
let activeHeading = -1;

const OUTLINE_EMPTY_NOTE = '本文还没有标题，用 # 号写下小标题就会出现在这里';
const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';
// Every row laid out holds about 4 KB in the engine (its box and its line): the 11,000 headings
// of a 10 MB document held 45 MiB. From this many on, the body holds only the rows near its view.
const OUTLINE_WINDOW_FROM = 3000;

const outlineUi = {
  panel: document.getElementById('outline'),
  splitter: document.getElementById('ol-splitter'),
  body: document.getElementById('ol-body'),
  count: document.getElementById('ol-count'),
  toggle: document.getElementById('btn-outline'),
  editor: editorView,
  preview: document.getElementById('preview'),
  previewPane: document.getElementById('preview-pane'),
  // The preview's heading elements, in the order of `outlineItems`; in a preview that keeps only
  // the blocks near the view, where each heading is instead: { k, n }, the n-th heading of block k.
  headings: [],
  places: [],
  // From this many headings on, only the rows near the view are in the DOM (a test may move it).
  windowFrom: OUTLINE_WINDOW_FROM,
  ready: false,
};

function initOutline() {
  if (outlineUi.ready) return;
  outlineUi.ready = true;
  document.getElementById('ol-close').addEventListener('click', () => setOutlineVisible(false));
  outlineUi.body.addEventListener('click', (e) => {
    const row = e.target.closest('.ol-item');
    if (row) jumpToHeading(Number(row.dataset.index));
  });
  initOutlineWindow();
}

function setOutlineVisible(show, persist = true) {
  outlineUi.panel.hidden = !show;
  outlineUi.splitter.hidden = !show;
  outlineUi.toggle.classList.toggle('on', show);
  if (persist) {
    try {
      localStorage.setItem('md-editor-outline', show ? '1' : '0');
    } catch (err) {
      console.error('outline: the visibility could not be stored', err);
    }
  }
  if (show) syncOutlineActive();
}

function toggleOutline() {
  setOutlineVisible(outlineUi.panel.hidden);
}

function headingItem(h) {
  return {
    level: Number(h.localName.charAt(1)),
    text: h.textContent.trim() || '（无标题）',
    line: parseInt(h.getAttribute('data-line'), 10) || 0,
  };
}

function updateOutline() {
  const before = outlineItems;
  if (previewWindowed()) {
    outlineUi.places = previewWindowHeadings();
    outlineUi.headings = [];
    outlineItems = outlineUi.places.map((place) => place.item);
  } else {
    forgetWindowHeadings();
    outlineUi.places = [];
    outlineUi.headings = Array.from(outlineUi.preview.querySelectorAll(HEADING_SELECTOR));
    outlineItems = outlineUi.headings.map(headingItem);
  }
  const body = outlineUi.body;
  if (!outlineItems.length) {
    leaveOutlineWindow();
    body.textContent = '';
    outlineUi.count.textContent = '0';
    const note = document.createElement('div');
    note.className = 'ol-empty';
    note.textContent = OUTLINE_EMPTY_NOTE;
    body.appendChild(note);
    activeHeading = -1;
    return;
  }
  // A change of the panel's text or of any row makes the engine lay out every row again (tens of
  // ms per thousand), so what has not changed is left alone.
  const count = String(outlineItems.length);
  if (outlineUi.count.textContent !== count) outlineUi.count.textContent = count;
  if (activeHeading >= outlineItems.length) activeHeading = -1;
  // A long outline keeps only the rows near its view (51-outline-window.js).
  if (outlineItems.length >= outlineUi.windowFrom) {
    const scrollTop = body.scrollTop;
    body.textContent = '';
    showOutlineWindow(scrollTop);
    return;
  }
  // An edit changes a heading or two of thousands: only the rows between the unchanged ones at
  // either end are made again (a row shows the level and the text; lines are read from the items).
  const sameRow = (a, b) => a.level === b.level && a.text === b.text;
  const rowsShown = !outlineWindow.on && before.length > 0 && body.children.length === before.length;
  leaveOutlineWindow();
  const shorter = rowsShown ? Math.min(before.length, outlineItems.length) : 0;
  let p = 0;
  while (p < shorter && sameRow(before[p], outlineItems[p])) p++;
  let s = 0;
  while (s < shorter - p && sameRow(before[before.length - 1 - s], outlineItems[outlineItems.length - 1 - s])) s++;
  if (!rowsShown) body.textContent = '';
  for (let i = before.length - s - 1; rowsShown && i >= p; i--) body.children[i].remove();
  if (p < outlineItems.length - s) body.insertBefore(outlineRows(p, outlineItems.length - s), body.children[p] || null);
  if (before.length !== outlineItems.length) {
    for (let i = outlineItems.length - s; i < outlineItems.length; i++) body.children[i].dataset.index = String(i);
  }
  // New rows come marked; a kept row may still carry the mark from its old place.
  const made = p < outlineItems.length - s;
  if (activeHeading >= 0 && (made || !body.children[activeHeading].classList.contains('active'))) markActiveHeading(activeHeading, false);
}

// The rows of the headings [from, to), the active one marked.
function outlineRows(from, to) {
  const rows = document.createDocumentFragment();
  for (let i = from; i < to; i++) {
    const item = outlineItems[i];
    const row = document.createElement('div');
    row.className = i === activeHeading ? 'ol-item active' : 'ol-item';
    row.dataset.index = String(i);
    row.dataset.level = String(item.level);
    // Heading text comes from the document: it is shown as text, never read as markup.
    row.textContent = item.text;
    row.title = item.text;
    rows.appendChild(row);
  }
  return rows;
}

function markActiveHeading(position, doScroll = true) {
  activeHeading = position;
  const body = outlineUi.body;
  for (const row of body.querySelectorAll('.ol-item.active')) row.classList.remove('active');
  const row = outlineRow(position, doScroll);
  if (!row || !row.classList.contains('ol-item')) return;
  row.classList.add('active');
  if (doScroll) {
    scrollRowIntoView(body, row);
    followOutlineWindow();
  }
}

// The least movement that shows the whole row; only the outline's own body scrolls.
function scrollRowIntoView(body, row) {
  const bodyRect = body.getBoundingClientRect();
  const rect = row.getBoundingClientRect();
  if (rect.top < bodyRect.top) body.scrollTop -= bodyRect.top - rect.top;
  else if (rect.bottom > bodyRect.bottom) body.scrollTop += rect.bottom - bodyRect.bottom;
}

function syncOutlineActive() {
  if (outlineUi.panel.hidden || !outlineItems.length || state.mode === 'edit') return;
  if (outlineUi.places.length) {
    const active = windowedActiveHeading(outlineUi.places, outlineUi.previewPane.getBoundingClientRect().top + 30);
    if (active !== activeHeading) markActiveHeading(active, false);
    return;
  }
  const headings = outlineUi.headings.filter((h) => h.isConnected);
  if (!headings.length) return;
  const refLine = outlineUi.previewPane.getBoundingClientRect().top + 30;
  let active = 0;
  for (let i = 0; i < headings.length; i++) {
    if (headings[i].getBoundingClientRect().top > refLine) break;
    active = i;
  }
  if (active !== activeHeading) markActiveHeading(active, false);
}

function lineToOffset(line) {
  const text = outlineUi.editor.value;
  let offset = 0;
  for (let i = 0; i < line; i++) {
    const lf = text.indexOf('\n', offset);
    if (lf === -1) return text.length;
    offset = lf + 1;
  }
  return Math.min(offset, text.length);
}

function jumpToHeading(position) {
  const item = outlineItems[position];
  if (!item) return;
  pauseScrollSync(650);
  if (state.mode !== 'edit') {
    const heading = outlineUi.places.length ? windowedHeading(outlineUi.places[position]) : outlineUi.headings[position];
    if (heading && heading.isConnected) {
      const box = previewScrollBox();
      const top = box.scrollTop + heading.getBoundingClientRect().top - box.getBoundingClientRect().top - 10;
      scrollPreviewTo(box, top, true);
    }
  }
  if (state.mode !== 'read') {
    const editor = outlineUi.editor;
    const offset = lineToOffset(item.line);
    const lineTop = editorLineTop(offset, item.line);
    // The caret goes first: placing it may scroll the editor, which the smooth scroll then overrides.
    editor.focus({ preventScroll: true });
    editor.setSelectionRange(offset, offset);
    const top = Math.max(0, lineTop - 0.3 * editor.clientHeight);
    editor.scrollTo({ top, behavior: 'smooth' });
    notePlacedScroll(editor, top, true);
    updateCursor();
  }
  markActiveHeading(position, true);
}

// Where the editor draws the line that starts at `offset`, measured on a hidden copy of the
// highlight layer, which wraps exactly as the editor does. Without wrapping this equals
// line × line height; with long wrapped paragraphs above it is still the true place.
function editorLineTop(offset, line) {
  const editor = outlineUi.editor;
  const measured = editor.lineTopAt(offset);
  if (measured !== null) return measured;
  const lh = editorLineHeight();
  if (!editor.clientHeight) return line * lh;
  const probe = document.createElement('div');
  probe.className = 'editor-hl';
  probe.setAttribute('aria-hidden', 'true');
  probe.style.visibility = 'hidden';
  fitLayerToEditor(probe);
  probe.textContent = editor.value.slice(0, offset);
  const marker = document.createElement('span');
  marker.textContent = '\u200b';
  probe.appendChild(marker);
  editorEl.parentNode.appendChild(probe);
  const padTop = parseFloat(getComputedStyle(probe).paddingTop) || 0;
  const top = Math.floor((marker.offsetTop - padTop) / lh + 0.001) * lh;
  probe.remove();
  return top;
}
