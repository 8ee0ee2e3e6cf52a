// Preview window: a very long preview keeps in the DOM only its top-level blocks near the view; every other block stands there as an empty placeholder of its measured or estimated height.

// A whole preview of megabytes costs over a hundred times the file in the web process (most of
// it layout and render tree) and a minute of work to put in. So above `WINDOW_FROM_CHARS` each
// top-level block of the renderer's output is either itself or a placeholder (`.preview-stub`)
// in its place: the preview's children stay one per block, in order, so that a block's index
// names it whether it is in or not. Blocks come in as the view nears them and go out again when
// it has moved well away, remembering the height they took; a block never laid out takes the
// height its kind of block has per character so far. Whatever comes in or goes out above the
// view, the block at the view's top stays where it was on the screen.
const WINDOW_FROM_CHARS = 1000000; // characters of preview HTML
const WINDOW_FIRST_CHARS = 20000; // put in at once and measured, to estimate the rest
const WINDOW_NEAR_SCREENS = 1; // blocks within this many screens of the view are brought in
const WINDOW_KEEP_SCREENS = 3; // and go out only beyond this many
const WINDOW_PX_PER_CHAR = 0.3; // a first guess, until a block has been measured
const STUB_CLASS = 'preview-stub';

const previewWindow = {
  on: false,
  // Per block: whether it is in the DOM as itself, and its height as last measured (0: never at
  // the current width and size, its placeholder's height an estimate).
  real: [],
  heights: [],
  // Real blocks lie within [realLo, realHi).
  realLo: 0,
  realHi: 0,
  // Measured height and length per kind of block (its first tag), for the estimates.
  kinds: new Map(),
  // The outline items of each block's HTML that holds headings.
  headings: new Map(),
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

function blockKind(html) {
  const end = html.search(/[\s>]/);
  return html.slice(1, end < 0 ? html.length : end);
}

function learnBlockHeight(html, px) {
  for (const key of [blockKind(html), '']) {
    const kind = previewWindow.kinds.get(key) || { px: 0, chars: 0 };
    kind.px += px;
    kind.chars += html.length;
    previewWindow.kinds.set(key, kind);
  }
}

function estimateBlockHeight(html) {
  const kind = previewWindow.kinds.get(blockKind(html)) || previewWindow.kinds.get('');
  const perChar = kind && kind.chars ? kind.px / kind.chars : WINDOW_PX_PER_CHAR;
  return Math.max(1, Math.round(html.length * perChar));
}

function stubHeight(k) {
  return previewWindow.heights[k] || estimateBlockHeight(previewShown.blocks[k]);
}

function makeStub(height) {
  const stub = document.createElement('div');
  stub.className = STUB_CLASS;
  stub.style.height = `${height}px`;
  return stub;
}

// ---------- Building and updating ----------

// Puts a new long preview in: its first blocks as they are, measured at once, the rest as
// placeholders; then the blocks near the view.
function showWindowedPreview(blocks) {
  stopPreviewFill();
  previewWindow.on = true;
  previewEl.classList.add('preview-windowed');
  let first = 0;
  for (let size = 0; first < blocks.length && size < WINDOW_FIRST_CHARS; first++) size += blocks[first].length;
  previewEl.innerHTML = blocks.slice(0, first).join('\n');
  previewShown.blocks = blocks;
  previewWindow.real = blocks.map((_, k) => k < first);
  previewWindow.heights = new Array(blocks.length).fill(0);
  previewWindow.realLo = 0;
  previewWindow.realHi = first;
  measureRealBlocks(0, first);
  const rest = document.createDocumentFragment();
  for (let k = first; k < blocks.length; k++) {
    rest.append('\n', makeStub(stubHeight(k)));
  }
  if (first === 0 && rest.firstChild) rest.firstChild.remove();
  previewEl.appendChild(rest);
  noteEdges();
  followPreviewWindow();
}

function leaveWindowedPreview() {
  if (!previewWindow.on) return;
  previewWindow.on = false;
  previewEl.classList.remove('preview-windowed');
  previewWindow.real = [];
  previewWindow.heights = [];
  previewWindow.realLo = 0;
  previewWindow.realHi = 0;
}

function noteEdges() {
  previewShown.edges = previewShown.blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}

// Blocks [p, oldEnd) of the windowed preview were taken out and `range` stands where they were;
// the new blocks [p, newEnd) of `previewShown.blocks` go there, as they are when they are few (an
// edit), else as placeholders; `more` tells whether kept blocks follow.
function insertWindowedBlocks(range, p, oldEnd, newEnd, more) {
  const w = previewWindow;
  const count = newEnd - p;
  const asReal = blocksLength(previewShown.blocks, p, newEnd) <= WINDOW_FIRST_CHARS;
  w.real = w.real.slice(0, p).concat(new Array(count).fill(asReal), w.real.slice(oldEnd));
  w.heights = w.heights.slice(0, p).concat(new Array(count).fill(0), w.heights.slice(oldEnd));
  let nodes = document.createDocumentFragment();
  if (count) {
    nodes = asReal ? realBlocksFragment(p, newEnd) : stubsFragment(p, newEnd);
    if (p > 0) nodes.prepend('\n');
    if (more) nodes.append('\n');
  } else if (p > 0 && more) {
    nodes.append('\n');
  }
  range.insertNode(nodes);
  updateRealBounds();
  noteEdges();
  followPreviewWindow();
}

// The DOM of blocks [from, to), real or not, replaced by `nodes` (a fragment of as many elements
// separated by line breaks).
function replaceBlockRun(from, to, nodes) {
  const kids = previewEl.children;
  const range = document.createRange();
  range.setStartBefore(kids[from]);
  range.setEndAfter(kids[to - 1]);
  range.deleteContents();
  range.insertNode(nodes);
}

function realBlocksFragment(from, to) {
  const parsed = document.createElement('template');
  parsed.innerHTML = previewShown.blocks.slice(from, to).join('\n');
  return parsed.content;
}

function stubsFragment(from, to) {
  const fragment = document.createDocumentFragment();
  for (let k = from; k < to; k++) {
    if (k > from) fragment.append('\n');
    fragment.append(makeStub(stubHeight(k)));
  }
  return fragment;
}

// ---------- Measuring ----------

// Remembers the height each real block in [from, to) takes: from its top to the next block's top
// (its margins included, as they fall between the two).
function measureRealBlocks(from, to) {
  const kids = previewEl.children;
  const w = previewWindow;
  let top = from < kids.length ? kids[from].getBoundingClientRect().top : 0;
  for (let k = from; k < to; k++) {
    const next = k + 1 < kids.length ? kids[k + 1].getBoundingClientRect().top : null;
    if (w.real[k]) {
      const px = next === null ? blockBottom(kids[k]) - top : next - top;
      if (px > 0) {
        w.heights[k] = px;
        learnBlockHeight(previewShown.blocks[k], px);
      }
    }
    top = next;
  }
}

function blockBottom(el) {
  return el.getBoundingClientRect().bottom + (parseFloat(getComputedStyle(el).marginBottom) || 0);
}

// ---------- Following the view ----------

// The first block whose box reaches below `y` (viewport coordinates), by halving.
function blockReaching(y) {
  const kids = previewEl.children;
  let lo = 0;
  let hi = kids.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (kids[mid].getBoundingClientRect().bottom <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Brings the blocks near the view in and takes those far from it out, the block at the view's
// top staying where it is on the screen.
function followPreviewWindow() {
  if (!previewWindow.on || !previewEl.children.length) return;
  const box = previewScrollBox();
  const height = box.clientHeight;
  if (!height) return; // not shown: nothing to measure against
  const top = box.getBoundingClientRect().top;
  const near = [blockReaching(top - height * WINDOW_NEAR_SCREENS), blockReaching(top + height * (1 + WINDOW_NEAR_SCREENS))];
  const keep = [blockReaching(top - height * WINDOW_KEEP_SCREENS), blockReaching(top + height * (1 + WINDOW_KEEP_SCREENS))];
  const count = previewEl.children.length;
  near[1] = Math.min(count, near[1] + 1);
  keep[1] = Math.min(count, keep[1] + 1);
  const w = previewWindow;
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

// The index of the top-level block that holds `node`, or -1.
function blockIndexOf(node) {
  let el = node && node.nodeType === Node.ELEMENT_NODE ? node : node && node.parentElement;
  while (el && el.parentElement !== previewEl) el = el.parentElement;
  if (!el) return -1;
  const y = el.getBoundingClientRect().top;
  const kids = previewEl.children;
  for (let k = Math.max(0, blockReaching(y) - 1); k < kids.length; k++) {
    if (kids[k] === el) return k;
    if (kids[k].getBoundingClientRect().top > y) break;
  }
  return -1;
}

// Brings block k in at once (a jump to it); the view stays where it is.
function bringPreviewBlockIn(k) {
  if (previewWindow.on && !previewWindow.real[k]) swapPreviewBlocks([k], []);
  return previewEl.children[k];
}

// Brings blocks in and takes others out (sorted indices), measuring those that go, keeping the
// block at the top of the view where it is on the screen (or the view at the end, when it was).
function swapPreviewBlocks(bringIn, takeOut) {
  if (!bringIn.length && !takeOut.length) return;
  const w = previewWindow;
  const kids = previewEl.children;
  const box = previewScrollBox();
  const boxTop = box.getBoundingClientRect().top;
  const atEnd = box.scrollTop > 0 && box.scrollTop >= box.scrollHeight - box.clientHeight - 1;
  const anchor = viewAnchor(boxTop);
  const anchorTop = kids[anchor].getBoundingClientRect().top;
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
  noteEdges();
  if (atEnd) {
    box.scrollTop = box.scrollHeight;
  } else {
    const shift = kids[anchor].getBoundingClientRect().top - anchorTop;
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
  const first = Math.min(kids.length - 1, blockReaching(boxTop));
  const bottom = boxTop + previewScrollBox().clientHeight;
  for (let k = first; k < kids.length && kids[k].getBoundingClientRect().top < bottom; k++) {
    if (previewWindow.real[k]) return k;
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

// ---------- Places in the preview ----------

// Scrolls the preview to `top` for a jump the page makes: smoothly, except in a windowed preview,
// where the blocks coming in on the way would keep moving the target. `placed`: the editor does
// not follow.
function scrollPreviewTo(box, top, placed) {
  if (previewWindow.on) {
    box.scrollTop = Math.max(0, top);
    if (placed) notePlacedScroll(box, box.scrollTop, false);
    followPreviewWindow();
    return;
  }
  box.scrollTo({ top: Math.max(0, top), behavior: 'smooth' });
  if (placed) notePlacedScroll(box, top, true);
}

// Where the view of a windowed preview is, as the block at its top and how far down in it, which
// holds when the preview is built again with other estimates; null otherwise.
function previewPlace() {
  if (!previewWindow.on || !previewEl.children.length) return null;
  const box = previewScrollBox();
  const top = box.getBoundingClientRect().top;
  const k = Math.min(previewEl.children.length - 1, blockReaching(top));
  return { k, offset: top - previewEl.children[k].getBoundingClientRect().top };
}

// Puts the preview back where `previewPlace` found it, or at `scrollTop` when it has no place.
function restorePreviewScroll(scrollTop, place) {
  const box = previewScrollBox();
  if (!place || !previewWindow.on || place.k >= previewEl.children.length) {
    box.scrollTop = scrollTop;
    return;
  }
  const block = bringPreviewBlockIn(place.k);
  box.scrollTop += block.getBoundingClientRect().top - box.getBoundingClientRect().top + place.offset;
  followPreviewWindow();
  notePlacedScroll(box, box.scrollTop, false);
}

// Every heading of the blocks, in order, as { k, n, item }: the n-th heading of block k and its
// outline item, read from the blocks' HTML (a block's headings are read once while it stays).
const HEADING_TAG = /<h[1-6][ >]/;

function previewWindowHeadings() {
  const known = previewWindow.headings;
  const now = new Map();
  const places = [];
  const blocks = previewShown.blocks;
  for (let k = 0; k < blocks.length; k++) {
    const html = blocks[k];
    if (!HEADING_TAG.test(html)) continue;
    let items = known.get(html) || now.get(html);
    if (!items) {
      const parsed = document.createElement('template');
      parsed.innerHTML = html;
      items = [...parsed.content.querySelectorAll(HEADING_SELECTOR)].map(headingItem);
    }
    now.set(html, items);
    items.forEach((item, n) => places.push({ k, n, item }));
  }
  previewWindow.headings = now;
  return places;
}

// The element of a heading place, its block brought in.
function windowedHeading(place) {
  if (!place || place.k >= previewEl.children.length) return null;
  return windowedHeadingIn(bringPreviewBlockIn(place.k), place.n);
}

// The last heading place at or above the line `y` (0 when none is).
function windowedActiveHeading(places, y) {
  const kids = previewEl.children;
  const at = Math.min(kids.length - 1, blockReaching(y));
  let lo = 0;
  let hi = places.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (places[mid].k <= at) lo = mid;
    else hi = mid - 1;
  }
  let i = lo;
  for (; i > 0; i--) {
    const place = places[i];
    if (place.k < at) break;
    const block = kids[place.k];
    const heading = previewWindow.real[place.k] ? windowedHeadingIn(block, place.n) : block;
    if (heading && heading.getBoundingClientRect().top <= y) break;
  }
  return Math.max(0, i);
}

function windowedHeadingIn(block, n) {
  const all = block.matches(HEADING_SELECTOR) ? [block, ...block.querySelectorAll(HEADING_SELECTOR)] : [...block.querySelectorAll(HEADING_SELECTOR)];
  return all[n] || null;
}

// ---------- Changes of size ----------

// The width, the text size or the page's zoom changed: heights measured before no longer hold.
// Blocks not in are estimated again from those in now, measured afresh.
function previewMetricsChanged() {
  const w = previewWindow;
  if (!w.on) return;
  const box = previewScrollBox();
  if (!box.clientHeight) {
    w.heights.fill(0);
    return;
  }
  const kids = previewEl.children;
  // The place found before the change: the layout may already be the new one.
  const place = w.place;
  w.heights.fill(0);
  w.kinds = new Map();
  measureRealBlocks(w.realLo, w.realHi);
  for (let k = 0; k < kids.length; k++) {
    if (!w.real[k]) kids[k].style.height = `${stubHeight(k)}px`;
  }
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
