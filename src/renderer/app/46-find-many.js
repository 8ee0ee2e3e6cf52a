// Find marks for very many occurrences: those on screen and near it are built at once, the rest as the user scrolls or in short idle tasks.

// Tens of thousands of marks built in one task lay out the whole document in both panes and
// freeze the page for seconds. With that many occurrences the highlight layer is cut into
// blocks of whole lines and the preview is taken by its top-level blocks; a block is marked
// when it comes near the view, when a chosen occurrence lies in it, or in a short task later.
// The count and the ordinals always come from the full list of offsets.
const FIND_MANY_FROM = 8000; // occurrences; fewer are all marked at once
const FIND_BLOCK_CHARS = 4000; // about the text of one block of the layer
const FIND_SLICE_MS = 8; // work per idle task before the window gets its turn again

const findManyUi = {
  // The layer's blocks: { el, from, to, lo, hi, marked } with the text range [from, to) and the
  // ordinals [lo, hi) of its occurrences; `blocksText` is the text they were cut from.
  blocks: [],
  blocksText: null,
  nextBlock: 0,
  // The preview's top-level nodes that hold occurrences: { node, lo, hi, marks }, `marks` null
  // until marked, and how many are not marked yet.
  units: [],
  unitsLeft: 0,
  previewTotal: 0,
  nextUnit: 0,
  timer: 0,
  frame: 0,
};

function manyOccurrences() {
  return findUi.matches.length >= FIND_MANY_FROM;
}

function layerInBlocks() {
  return findManyUi.blocks.length > 0;
}

function previewInUnits() {
  return findManyUi.units.length > 0 || findManyUi.previewTotal > 0;
}

// ---------- The editor's layer ----------

// Cuts the text at line breaks into blocks, each shown as its own block element. A block
// never ends with a line break (an element drops a final empty line that the editor shows);
// the break between two blocks is the boundary itself.
function cutLayerText(text) {
  const ranges = [];
  let from = 0;
  while (from < text.length) {
    let to = text.indexOf('\n', from + FIND_BLOCK_CHARS);
    while (to !== -1 && text.charCodeAt(to - 1) === 10) to = text.indexOf('\n', to + 1);
    if (to === -1) to = text.length;
    ranges.push([from, to]);
    from = to + 1;
  }
  return ranges;
}

function layerBlockText(text, block) {
  // The last block carries the line that the editor keeps after a final line break.
  return block.to === text.length ? `${text.slice(block.from)}\n ` : text.slice(block.from, block.to);
}

function buildLayerBlocks(text) {
  const fragment = document.createDocumentFragment();
  findManyUi.blocks = cutLayerText(text).map(([from, to]) => {
    const el = document.createElement('div');
    const block = { el, from, to, lo: 0, hi: 0, marked: false };
    el.textContent = layerBlockText(text, block);
    fragment.appendChild(el);
    return block;
  });
  findUi.layer.textContent = '';
  findUi.layer.appendChild(fragment);
  findManyUi.blocksText = text;
}

// Gives each block the ordinals of its occurrences; no occurrence crosses a line break.
function assignLayerOrdinals() {
  const matches = findUi.matches;
  let k = 0;
  for (const block of findManyUi.blocks) {
    block.lo = k;
    while (k < matches.length && matches[k] < block.to) k++;
    block.hi = k;
  }
  findManyUi.nextBlock = 0;
}

// The layer of a long text with very many occurrences: blocks of plain text, marked near the view.
function highlightLayerInBlocks(text, query) {
  if (findManyUi.blocksText !== text) {
    buildLayerBlocks(text);
    findUi.layerQuery = null;
  }
  if (findUi.layerQuery !== query) {
    for (const block of findManyUi.blocks) {
      if (block.marked) block.el.textContent = layerBlockText(text, block);
      block.marked = false;
    }
    assignLayerOrdinals();
    findUi.layerText = text;
    findUi.layerQuery = query;
    findUi.layerActive = -1;
  }
  fitLayerToEditor(findUi.layer);
  followEditorScroll();
  markLayerActive(findUi.index);
  markNearView();
}

// Whether the blocks' ordinals still index `findUi.matches`: after an edit or a change of the
// query the offsets are counted at once, while the layer is rebuilt later.
function layerBlocksCurrent() {
  return findManyUi.blocksText === findUi.countedText && findUi.layerQuery === findUi.countedQuery;
}

function markLayerBlock(block) {
  if (block.marked || !layerBlocksCurrent()) return;
  block.marked = true;
  if (block.lo === block.hi) return;
  const text = findManyUi.blocksText;
  let html = markedTextHtml(text, findUi.layerQuery, block.from, block.to, block.lo, block.hi);
  if (block.to === text.length) html += '\n ';
  block.el.innerHTML = html;
}

// The last element of `items` whose `lo` is at most `ordinal`.
function itemHolding(items, ordinal) {
  let lo = 0;
  let hi = items.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (items[mid].lo <= ordinal) lo = mid;
    else hi = mid - 1;
  }
  return items[lo];
}

// The layer's mark of occurrence `index`, built when it is not yet.
function layerMarkFor(index) {
  if (index < 0) return null;
  if (!layerInBlocks()) return findUi.layer.children[index] || null;
  const block = itemHolding(findManyUi.blocks, index);
  if (index >= block.hi || !layerBlocksCurrent()) return null;
  markLayerBlock(block);
  return block.el.children[index - block.lo] || null;
}

function forgetLayerBlocks() {
  findManyUi.blocks = [];
  findManyUi.blocksText = null;
}

// ---------- The preview ----------

// The preview's text nodes under `root` (itself included) that hold the query, in document
// order, leaving out the text of marks, scripts and styles.
function previewTextNodes(root, needle) {
  const accept = (node) => {
    const tag = node.parentNode.localName;
    if (tag === 'mark' || tag === 'script' || tag === 'style') return false;
    return foldCase(node.data).includes(needle);
  };
  if (root.nodeType === Node.TEXT_NODE) return accept(root) ? [root] : [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (accept(node) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP),
  });
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

// Counts the occurrences in each top-level node of the preview, marks those near the view
// and leaves the rest to later.
function highlightPreviewInUnits(query) {
  const needle = foldCase(query);
  const units = [];
  let total = 0;
  for (const node of Array.from(findUi.preview.childNodes)) {
    let n = 0;
    for (const textNode of previewTextNodes(node, needle)) n += matchOffsets(textNode.data, query).length;
    if (n) units.push({ node, lo: total, hi: total + n, marks: null });
    total += n;
  }
  findManyUi.units = units;
  findManyUi.unitsLeft = units.length;
  findManyUi.previewTotal = total;
  findManyUi.nextUnit = 0;
  markNearView();
}

function markPreviewUnit(unit) {
  if (unit.marks) return;
  const query = findUi.previewQuery;
  unit.marks = markPreviewNodes(previewTextNodes(unit.node, foldCase(query)), query);
  if (--findManyUi.unitsLeft === 0) findUi.previewHits = findManyUi.units.flatMap((u) => u.marks);
}

// The preview's number of occurrence marks, counting those not built yet.
function previewHitCount() {
  return previewInUnits() ? findManyUi.previewTotal : findUi.previewHits.length;
}

// The preview's mark of its `ordinal`-th occurrence, built when it is not yet.
function previewMarkAt(ordinal) {
  if (!previewInUnits()) return findUi.previewHits[ordinal] || null;
  if (ordinal < 0 || ordinal >= findManyUi.previewTotal) return null;
  const unit = itemHolding(findManyUi.units, ordinal);
  markPreviewUnit(unit);
  return unit.marks[ordinal - unit.lo] || null;
}

function forgetPreviewUnits() {
  findManyUi.units = [];
  findManyUi.previewTotal = 0;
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
    for (const block of itemsNearView(findManyUi.blocks, (b) => b.el, findUi.layer)) markLayerBlock(block);
  }
  if (findManyUi.units.length) {
    for (const unit of itemsNearView(findManyUi.units, (u) => u.node, previewScrollBox())) markPreviewUnit(unit);
  }
  scheduleFindIdle();
}

function scheduleFindIdle() {
  if (!findManyUi.timer) findManyUi.timer = setTimeout(markInIdleSlice, 0);
}

// Marks blocks in order until the slice's time is up; comes back until every block is marked.
function markInIdleSlice() {
  findManyUi.timer = 0;
  const deadline = performance.now() + FIND_SLICE_MS;
  const blocks = layerInBlocks() && layerBlocksCurrent() ? findManyUi.blocks : [];
  const units = findManyUi.units;
  while (performance.now() < deadline) {
    if (findManyUi.nextBlock < blocks.length) markLayerBlock(blocks[findManyUi.nextBlock++]);
    else if (findManyUi.nextUnit < units.length) markPreviewUnit(units[findManyUi.nextUnit++]);
    else return;
  }
  scheduleFindIdle();
}

function stopFindIdle() {
  clearTimeout(findManyUi.timer);
  findManyUi.timer = 0;
}

// A scroll of either pane marks what comes near the view, once per frame.
function onFindScroll() {
  if (findManyUi.frame || !(layerInBlocks() || findManyUi.units.length)) return;
  findManyUi.frame = requestAnimationFrame(() => {
    findManyUi.frame = 0;
    markNearView();
  });
}
