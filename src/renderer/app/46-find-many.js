// Find marks for very many occurrences: those on screen and near it are built at once, the rest as the user scrolls or in short idle tasks.

// Tens of thousands of marks built or taken out in one task lay out the whole document in both
// panes and freeze the page for seconds. In a long document, or with that many occurrences, the
// highlight layer is cut into blocks of whole lines (45-find-layer-blocks.js) and the preview is
// taken by its top-level blocks (47-find-preview-blocks.js); a block gets the marks of the
// current query when it comes near the view, when a chosen occurrence lies in it, or in a short
// task later. The count and the ordinals always come from the full list of offsets.
const FIND_MANY_FROM = 8000; // occurrences; fewer are all marked at once
const FIND_BLOCK_CHARS = 4000; // about the text of one block of the layer
const FIND_SLICE_MS = 8; // work per idle task before the window gets its turn again
const FIND_SLICE_CHARS = 16000; // text laid out again after one idle task, about four layer blocks

const findManyUi = {
  // The layer's blocks: { el, from, to, lo, hi, query } with the text range [from, to), the
  // ordinals [lo, hi) of its occurrences and the query whose marks `el` shows (null: none
  // yet); `blocksText` is the text they were cut from.
  blocks: [],
  blocksText: null,
  nextBlock: 0,
  // How many of the blocks, from the first, are in the layer: the rest come as the view nears
  // them or in idle tasks, so that a new text does not lay out all of it at once.
  attached: 0,
  // Whether the layer is out of sight, its blocks leaving it in idle tasks (the find was cleared).
  layerOff: false,
  // The preview's blocks: every top-level element that holds find marks (element → { query,
  // marks }); the current query's blocks with occurrences, { node, k, index, lo, hi, marks }
  // with `marks` null until marked, how many are not marked yet and their total of
  // occurrences; the elements that still hold an earlier query's marks, in document order.
  held: new Map(),
  units: [],
  // The ordinal of the preview's mark last asked for, and of the one shown as chosen (-1:
  // none), which a block coming in again shows again. (A block's unit is kept with its texts.)
  lastOrdinal: -1,
  activeOrdinal: -1,
  unitsLeft: 0,
  previewTotal: 0,
  nextUnit: 0,
  old: [],
  nextOld: 0,
  // Each top-level element's folded texts, read once (47-find-preview-blocks.js); the first
  // block that may not be read (or counted for the folded query `readNeedle`) yet and the idle
  // task reading them.
  texts: new WeakMap(),
  readFrom: 0,
  readNeedle: '',
  readTimer: 0,
  // Whether an occurrence was chosen while they were read, to be centred in the preview after.
  centreWhenRead: false,
  timer: 0,
  frame: 0,
};

function manyOccurrences() {
  return findUi.matches.length >= FIND_MANY_FROM;
}

function layerInBlocks() {
  return findManyUi.blocks.length > 0;
}

// The last element of `items` whose `lo` is at most `ordinal`, and its index.
function itemHolding(items, ordinal) {
  return items[indexHolding(items, ordinal)];
}

function indexHolding(items, ordinal) {
  return Math.max(0, lastAtOrBelow(items, ordinal, 'lo'));
}

// ---------- Near the view, and later ----------

function nodeRect(node) {
  if (node.nodeType === Node.ELEMENT_NODE) return node.getBoundingClientRect();
  const range = document.createRange();
  range.selectNode(node);
  return range.getBoundingClientRect();
}

// The stacked items whose nodes lie within one screen above or below the box's view.
function itemsNearView(items, nodeOf, box) {
  const view = box.getBoundingClientRect();
  if (!items.length || !view.height) return [];
  const top = view.top - view.height;
  const bottom = view.bottom + view.height;
  let lo = 0;
  let hi = items.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (nodeRect(nodeOf(items[mid])).bottom <= top) lo = mid + 1;
    else hi = mid;
  }
  let end = lo;
  while (end < items.length && nodeRect(nodeOf(items[end])).top < bottom) end++;
  return items.slice(lo, end);
}

function markNearView() {
  if (layerInBlocks() && layerBlocksCurrent()) {
    const attached = findManyUi.blocks.slice(0, findManyUi.attached);
    for (const block of itemsNearView(attached, (b) => b.el, findUi.layer)) markLayerBlock(block);
  }
  const box = previewScrollBox();
  // In a long preview only the blocks in the DOM have boxes to measure (21-preview-window.js).
  const laidOut = previewWindowed() ? (items, nodeOf) => items.filter((item) => !isPreviewStub(nodeOf(item)) && nodeOf(item).isConnected)
    : (items) => items;
  if (findManyUi.nextOld < findManyUi.old.length) {
    for (const node of itemsNearView(laidOut(findManyUi.old, (n) => n), (n) => n, box)) unmarkPreviewBlock(node);
  }
  if (findManyUi.units.length) {
    for (const unit of itemsNearView(laidOut(findManyUi.units, (u) => u.node), (u) => u.node, box)) markPreviewUnit(unit);
  }
  scheduleFindIdle();
}

function scheduleFindIdle() {
  if (!findManyUi.timer) findManyUi.timer = setTimeout(markInIdleSlice, 0);
}

// Takes out the preview's old marks, then puts the layer's blocks in and marks them, then marks
// the preview's blocks, in order, until the slice's time or its share of text to lay out again
// is used up; comes back until nothing is left.
function markInIdleSlice() {
  findManyUi.timer = 0;
  const deadline = performance.now() + FIND_SLICE_MS;
  const blocks = layerInBlocks() && layerBlocksCurrent() ? findManyUi.blocks : [];
  const units = findManyUi.units;
  const old = findManyUi.old;
  let chars = 0;
  while (performance.now() < deadline && chars < FIND_SLICE_CHARS) {
    if (findManyUi.nextOld < old.length) {
      chars += unmarkPreviewBlock(old[findManyUi.nextOld++]);
    } else if (findManyUi.nextBlock < blocks.length) {
      // A block not in the layer yet is marked first and laid out once, as it goes in.
      const k = findManyUi.nextBlock++;
      const marked = markLayerBlock(blocks[k]);
      chars += k < findManyUi.attached ? marked : blocks[k].to - blocks[k].from;
      attachLayerBlocks(k + 1);
    } else if (findManyUi.nextUnit < units.length) {
      chars += markPreviewUnit(units[findManyUi.nextUnit++]);
    } else if (findManyUi.layerOff) {
      detachLastLayerBlock();
      chars += FIND_BLOCK_CHARS / 4;
    } else {
      return;
    }
  }
  scheduleFindIdle();
}

function stopFindIdle() {
  clearTimeout(findManyUi.timer);
  findManyUi.timer = 0;
}

// A scroll of either pane marks what comes near the view, once per frame.
function onFindScroll() {
  const due = layerInBlocks() || findManyUi.units.length || findManyUi.nextOld < findManyUi.old.length;
  if (findManyUi.frame || !due) return;
  findManyUi.frame = requestAnimationFrame(() => {
    findManyUi.frame = 0;
    markNearView();
  });
}
