// Preview window: a very long preview keeps in the DOM only its top-level blocks near the view; every other block stands there as an empty placeholder, each run of them laid out as one box of their measured or estimated heights.

// A whole preview of megabytes costs over a hundred times the file in the web process (most of
// it layout and render tree) and a minute of work to put in. So above `WINDOW_FROM_CHARS` each
// top-level block of the renderer's output is either itself or a placeholder (`.preview-stub`)
// in its place: the preview's children stay one per block, in order, so that a block's index
// names it whether it is in or not. Blocks come in as the view nears them and go out again when
// it has moved well away, remembering the height they took; a block never laid out takes the
// height its kind of block has per character so far. Only the first placeholder of each run is
// laid out, as tall as the whole run (the engine lays out every box of a parent again whenever
// one changes: tens of thousands of placeholder boxes cost more than the blocks in view).
// Whatever comes in or goes out above the view, the blocks on screen stay where they are.
// From about 260 KB of Markdown (1,500 blocks): measured in the real window, a whole preview of
// 512 KB took 118 MiB and 5.7 s to put in, of 1 MB 212 MiB and 7.4 s; below, find, the outline
// and edits work on the DOM as it is.
const WINDOW_FROM_CHARS = 500000; // characters of preview HTML
const WINDOW_FIRST_CHARS = 20000; // put in at once and measured, to estimate the rest
const WINDOW_NEAR_SCREENS = 1; // blocks within this many screens of the view are brought in
const WINDOW_KEEP_SCREENS = 3; // and go out only beyond this many
const WINDOW_PX_PER_CHAR = 0.3; // a first guess, until a block has been measured
const STUB_CLASS = 'preview-stub';
const RUN_CLASS = 'preview-run'; // the placeholder that stands for its whole run

const previewWindow = {
  on: false,
  // Per block: whether it is in the DOM as itself; its height as last measured (0: never at the
  // current width and size); its estimated height (0: not estimated yet).
  real: [],
  heights: [],
  guesses: [],
  // Real blocks lie within [realLo, realHi).
  realLo: 0,
  realHi: 0,
  // The placeholders laid out for their runs, with the height each was given.
  runs: new Map(),
  // Measured height and length per kind of block (its first tag), for the estimates.
  kinds: new Map(),
  width: 0,
  // Where the view was when the preview last followed it (`previewPlace`).
  place: null,
  frame: 0,
  ready: false,
};

function previewWindowed() {
  return previewWindow.on;
}

function isPreviewStub(node) {
  return node.classList.contains(STUB_CLASS);
}

// ---------- Estimates ----------

function learnBlockHeight(blocks, k, px) {
  for (const key of [blockKindAt(blocks, k), '']) {
    let kind = previewWindow.kinds.get(key);
    // A tag name cut from a block may keep the whole render's text alive.
    if (!kind) previewWindow.kinds.set(ownText(key), (kind = { px: 0, chars: 0 }));
    kind.px += px;
    kind.chars += blockSize(blocks, k);
  }
}

function estimateBlockHeight(blocks, k) {
  const kind = previewWindow.kinds.get(blockKindAt(blocks, k)) || previewWindow.kinds.get('');
  const perChar = kind && kind.chars ? kind.px / kind.chars : WINDOW_PX_PER_CHAR;
  return Math.max(1, Math.round(blockSize(blocks, k) * perChar));
}

function stubHeight(k) {
  const w = previewWindow;
  if (w.heights[k]) return w.heights[k];
  if (!w.guesses[k]) w.guesses[k] = estimateBlockHeight(previewShown.blocks, k);
  return w.guesses[k];
}

// ---------- Building and updating ----------

// Puts a new long preview in: its first blocks as they are, measured at once, the rest as
// placeholders; then the blocks near the view.
function showWindowedPreview(blocks) {
  stopPreviewFill();
  // While start-up shows a launch file's first screen, that screen is all that goes in before it.
  const firstChars = firstScreenHeld() ? firstScreenPreviewChars() : WINDOW_FIRST_CHARS;
  let first = 0;
  for (let size = 0; first < blocks.length && size < firstChars; first++) size += blockSize(blocks, first);
  previewEl.innerHTML = blocks.slice(0, first).join('\n');
  splitLongCode(previewEl);
  const rest = stubsFragment(first, blocks.length);
  if (first > 0 && rest.firstChild) rest.prepend('\n');
  previewEl.appendChild(rest);
  windowPreviewAsIs(blocks, first);
}

// The preview holds blocks [0, first) of `blocks` as they are and a placeholder for each block
// after them: from now on it keeps only the blocks near the view.
function windowPreviewAsIs(blocks, first) {
  const w = previewWindow;
  w.on = true;
  previewEl.classList.add('preview-windowed');
  previewShown.blocks = blocks;
  w.real = Array.from({ length: blocks.length }, (_, k) => k < first);
  w.heights = new Array(blocks.length).fill(0);
  w.guesses = new Array(blocks.length).fill(0);
  w.runs = new Map();
  w.realLo = 0;
  w.realHi = first;
  measureRealBlocks(0, first);
  settleRuns();
  noteEdges();
  // The first part fills the view; what lies near it comes in before the next frame but one.
  schedulePreviewWindow();
}

function leaveWindowedPreview() {
  const w = previewWindow;
  if (!w.on) return;
  w.on = false;
  previewEl.classList.remove('preview-windowed');
  w.real = [];
  w.heights = [];
  w.guesses = [];
  w.runs = new Map();
  w.realLo = 0;
  w.realHi = 0;
  w.place = null;
}

function noteEdges() {
  previewShown.edges = previewShown.blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}

// Blocks [p, oldEnd) of the windowed preview were taken out before the node `before` (null: at the
// end); the new blocks [p, newEnd) of `previewShown.blocks` go there, as they are when they are few
// (an edit), else as placeholders.
function insertWindowedBlocks(before, p, oldEnd, newEnd) {
  const w = previewWindow;
  const count = newEnd - p;
  const asReal = blocksLength(previewShown.blocks, p, newEnd) <= WINDOW_FIRST_CHARS;
  const splice = (list, value) => list.slice(0, p).concat(new Array(count).fill(value), list.slice(oldEnd));
  w.real = splice(w.real, asReal);
  w.heights = splice(w.heights, 0);
  w.guesses = splice(w.guesses, 0);
  if (count) previewEl.insertBefore(asReal ? realBlocksFragment(p, newEnd) : stubsFragment(p, newEnd), before);
  mendBlockGap(p);
  if (newEnd > p) mendBlockGap(newEnd);
  updateRealBounds();
  settleRuns();
  noteEdges();
  followPreviewWindow();
}

// The DOM of blocks [from, to), real or not, with the line breaks between them, replaced by
// `nodes` (as many elements separated by line breaks).
function replaceBlockRun(from, to, nodes) {
  const kids = previewEl.children;
  const last = kids[to - 1];
  const after = last.nextSibling;
  for (let node = kids[from]; ;) {
    const next = node.nextSibling;
    node.remove();
    if (node === last) break;
    node = next;
  }
  previewEl.insertBefore(nodes, after);
  mendBlockGap(from);
  mendBlockGap(to);
}

// What lies between block k - 1 and block k: one line break, as the renderer joins its blocks,
// except between two placeholders (at 10 MB those 56,000 text nodes alone held ~6 MiB), and
// nothing before the first block or after the last.
function mendBlockGap(k) {
  const kids = previewEl.children;
  const before = k > 0 ? kids[k - 1] : null;
  const after = k < kids.length ? kids[k] : null;
  const wanted = Boolean(before && after) && !(isPreviewStub(before) && isPreviewStub(after));
  let kept = false;
  for (let node = before ? before.nextSibling : previewEl.firstChild; node && node !== after;) {
    const next = node.nextSibling;
    if (wanted && !kept && node.nodeType === Node.TEXT_NODE && node.data === '\n') kept = true;
    else node.remove();
    node = next;
  }
  if (wanted && !kept) previewEl.insertBefore(document.createTextNode('\n'), after);
}

function realBlocksFragment(from, to) {
  const blocks = previewShown.blocks;
  return previewFragment(blocks.slice(from, to).join('\n'), fencedPlainTexts(blocks, from, to));
}

// Clones of one placeholder: clones share one copy of their attribute, as the parser's elements do
// (200,000 placeholders parsed or cloned took 43 MiB, made one by one 67 MiB), and cloning the
// 56,000 of a 10 MB document costs a third of parsing them (20 against 60 ms).
function stubsFragment(from, to) {
  if (!stubModel) {
    stubModel = document.createElement('div');
    stubModel.className = STUB_CLASS;
  }
  const stubs = document.createDocumentFragment();
  for (let k = from; k < to; k++) stubs.appendChild(stubModel.cloneNode(false));
  return stubs;
}
let stubModel = null;

// Gives the first placeholder of each run the height of the run and the look that lays it out;
// takes that look from placeholders that no longer start a run.
function settleRuns() {
  const w = previewWindow;
  const kids = previewEl.children;
  const runs = new Map();
  const n = w.real.length;
  for (let k = 0; k < n;) {
    if (w.real[k]) {
      k++;
      continue;
    }
    const head = kids[k];
    let px = 0;
    for (; k < n && !w.real[k]; k++) px += stubHeight(k);
    runs.set(head, px);
    if (w.runs.get(head) !== px) head.style.height = `${px}px`;
    if (!w.runs.has(head)) head.classList.add(RUN_CLASS);
  }
  for (const old of w.runs.keys()) {
    if (!runs.has(old)) {
      old.classList.remove(RUN_CLASS);
      old.style.height = '';
    }
  }
  w.runs = runs;
}

// ---------- Positions ----------

// The top of block k in viewport coordinates: its box's, or for a placeholder, where it would be
// in its run.
function blockTop(k) {
  const w = previewWindow;
  const kids = previewEl.children;
  if (w.real[k]) return kids[k].getBoundingClientRect().top;
  let head = k;
  while (head > 0 && !w.real[head - 1]) head--;
  let top = kids[head].getBoundingClientRect().top;
  for (let j = head; j < k; j++) top += stubHeight(j);
  return top;
}

// The first block whose box reaches below `y` (viewport coordinates).
function blockReaching(y) {
  const w = previewWindow;
  const kids = previewEl.children;
  const n = kids.length;
  for (let k = 0; k < n;) {
    if (w.real[k]) {
      if (kids[k].getBoundingClientRect().bottom > y) return k;
      k++;
      continue;
    }
    let bottom = kids[k].getBoundingClientRect().top;
    if (bottom + w.runs.get(kids[k]) <= y) {
      while (k < n && !w.real[k]) k++;
      continue;
    }
    for (; k < n && !w.real[k]; k++) {
      bottom += stubHeight(k);
      if (bottom > y) return k;
    }
  }
  return n;
}

// ---------- Measuring ----------

// Remembers the height each real block in [from, to) takes: from its top to the next block's top
// (its margins included, as they fall between the two).
function measureRealBlocks(from, to) {
  const kids = previewEl.children;
  const w = previewWindow;
  for (let k = from; k < to; k++) {
    if (!w.real[k]) continue;
    const top = kids[k].getBoundingClientRect().top;
    // A placeholder after it that does not start a run (yet) is not laid out.
    const next = kids[k + 1];
    const px = next && (!isPreviewStub(next) || w.runs.has(next)) ? next.getBoundingClientRect().top - top : blockBottom(kids[k]) - top;
    if (px > 0) {
      w.heights[k] = px;
      learnBlockHeight(previewShown.blocks, k, px);
    }
  }
}

function blockBottom(el) {
  return el.getBoundingClientRect().bottom + (parseFloat(getComputedStyle(el).marginBottom) || 0);
}

// ---------- Following the view ----------

// Brings the blocks near the view in and takes those far from it out, the blocks on screen
// staying where they are.
function followPreviewWindow() {
  const w = previewWindow;
  if (!w.on || !previewEl.children.length) return;
  const box = previewScrollBox();
  const height = box.clientHeight;
  if (!height) return; // not shown: nothing to measure against
  const top = box.getBoundingClientRect().top;
  const count = previewEl.children.length;
  const near = [blockReaching(top - height * WINDOW_NEAR_SCREENS), Math.min(count, blockReaching(top + height * (1 + WINDOW_NEAR_SCREENS)) + 1)];
  const keep = [blockReaching(top - height * WINDOW_KEEP_SCREENS), Math.min(count, blockReaching(top + height * (1 + WINDOW_KEEP_SCREENS)) + 1)];
  const pinned = pinnedBlocks();
  const bringIn = [];
  const takeOut = [];
  for (let k = near[0]; k < near[1]; k++) if (!w.real[k]) bringIn.push(k);
  for (let k = w.realLo; k < w.realHi; k++) {
    if (w.real[k] && (k < keep[0] || k >= keep[1]) && !pinned.has(k)) takeOut.push(k);
  }
  swapPreviewBlocks(bringIn, takeOut);
  w.place = previewPlace();
}

// Blocks that stay in whatever the view: those the selection starts and ends in, so that it
// keeps its ends.
function pinnedBlocks() {
  const pinned = new Set();
  const selection = window.getSelection();
  if (!selection || !selection.rangeCount) return pinned;
  for (const node of [selection.anchorNode, selection.focusNode]) {
    const k = blockIndexOf(node);
    if (k >= 0) pinned.add(k);
  }
  return pinned;
}

// The index of the real top-level block that holds `node`, or -1.
function blockIndexOf(node) {
  let el = node && node.nodeType === Node.ELEMENT_NODE ? node : node && node.parentElement;
  while (el && el.parentElement !== previewEl) el = el.parentElement;
  if (!el) return -1;
  const kids = previewEl.children;
  for (let k = previewWindow.realLo; k < previewWindow.realHi; k++) if (kids[k] === el) return k;
  return -1;
}

// Brings block k in at once (a jump to it); the view stays where it is.
function bringPreviewBlockIn(k) {
  if (previewWindow.on && !previewWindow.real[k]) swapPreviewBlocks([k], []);
  return previewEl.children[k];
}

// Brings blocks in and takes others out (sorted indices), measuring those that go, keeping the
// blocks on screen where they are (or the view at the end, when it was).
function swapPreviewBlocks(bringIn, takeOut) {
  if (!bringIn.length && !takeOut.length) return;
  const w = previewWindow;
  const kids = previewEl.children;
  const box = previewScrollBox();
  const boxTop = box.getBoundingClientRect().top;
  const atEnd = box.scrollTop > 0 && box.scrollTop >= box.scrollHeight - box.clientHeight - 1;
  const anchor = viewAnchor(boxTop);
  const anchorTop = blockTop(anchor);
  for (const k of takeOut) measureRealBlocks(k, k + 1);
  const swapped = [];
  for (const [from, to] of runsOf(takeOut)) {
    swapped.push([from, to, blockElements(from, to)]);
    replaceBlockRun(from, to, stubsFragment(from, to));
    for (let k = from; k < to; k++) w.real[k] = false;
  }
  for (const [from, to] of runsOf(bringIn)) {
    swapped.push([from, to, blockElements(from, to)]);
    replaceBlockRun(from, to, realBlocksFragment(from, to));
    for (let k = from; k < to; k++) w.real[k] = true;
  }
  updateRealBounds();
  settleRuns();
  noteEdges();
  if (atEnd) {
    box.scrollTop = box.scrollHeight;
  } else {
    const shift = blockTop(anchor) - anchorTop;
    if (shift) {
      box.scrollTop += shift;
      notePlacedScroll(box, box.scrollTop, false);
    }
  }
  for (const [from, to, old] of swapped) {
    for (let k = from; k < to; k++) previewBlockSwapped(old[k - from], kids[k]);
  }
}

// The block to hold still: the first real one in view, else the one at the view's top.
function viewAnchor(boxTop) {
  const kids = previewEl.children;
  const w = previewWindow;
  const first = Math.min(kids.length - 1, blockReaching(boxTop));
  const bottom = boxTop + previewScrollBox().clientHeight;
  for (let k = Math.max(first, w.realLo); k < w.realHi; k++) {
    if (!w.real[k]) continue;
    if (kids[k].getBoundingClientRect().top >= bottom) break;
    return k;
  }
  return first;
}

function blockElements(from, to) {
  const kids = previewEl.children;
  return Array.from({ length: to - from }, (_, i) => kids[from + i]);
}

// Sorted indices as runs [from, to) of consecutive ones.
function runsOf(indices) {
  const runs = [];
  for (const k of indices) {
    const last = runs[runs.length - 1];
    if (last && last[1] === k) last[1] = k + 1;
    else runs.push([k, k + 1]);
  }
  return runs;
}

function updateRealBounds() {
  const w = previewWindow;
  const lo = w.real.indexOf(true);
  w.realLo = lo < 0 ? 0 : lo;
  w.realHi = lo < 0 ? 0 : w.real.lastIndexOf(true) + 1;
}

// ---------- Changes of size ----------

// The width, the text size or the page's zoom changed: heights measured before no longer hold.
// Blocks not in are estimated again from those in now, measured afresh, and the view goes back
// to the place it showed.
function previewMetricsChanged() {
  const w = previewWindow;
  if (!w.on) return;
  // The place found before the change: the layout may already be the new one.
  const place = w.place;
  w.heights.fill(0);
  w.guesses.fill(0);
  const box = previewScrollBox();
  if (!box.clientHeight) return;
  w.kinds = new Map();
  measureRealBlocks(w.realLo, w.realHi);
  settleRuns();
  restorePreviewScroll(box.scrollTop, place);
}

// Scrolling and resizing bring blocks in, once per frame.
function schedulePreviewWindow() {
  if (!previewWindow.on || previewWindow.frame) return;
  previewWindow.frame = requestAnimationFrame(() => {
    previewWindow.frame = 0;
    followPreviewWindow();
  });
}

function initPreviewWindow() {
  if (previewWindow.ready) return;
  previewWindow.ready = true;
  const pane = document.getElementById('preview-pane');
  pane.addEventListener('scroll', schedulePreviewWindow, true);
  new ResizeObserver((entries) => {
    const width = entries[entries.length - 1].contentRect.width;
    if (!width) return;
    const changed = previewWindow.width && width !== previewWindow.width;
    previewWindow.width = width;
    if (changed) previewMetricsChanged();
    else schedulePreviewWindow();
  }).observe(previewEl);
  previewEl.addEventListener('copy', copyWindowedSelection);
}
