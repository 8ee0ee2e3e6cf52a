// Find marks in the preview by top-level block: the occurrences of each block counted at once, its marks built near the view or later, an earlier query's marks taken out the same way.

// A block's marks are made for one query. When the query changes or the find is cleared, the
// old marks near the view go at once and the rest block by block in idle tasks (or just before
// their block gets the new query's marks): taking tens of thousands out in one task lays out
// the whole preview again. A block kept by a render keeps its marks when the query is the same.
// (The text between top-level blocks is line breaks, which no query holds.)

// The text of each text node of a top-level block, folded, as it was before any find marks
// split it: read once when the block is first counted, which comes before any marking; a
// block's text never changes while it is in the preview. The count of a later query then
// neither walks the block nor minds the marks it holds.
function previewBlockTexts(block, k) {
  let texts = findManyUi.texts.get(block);
  if (texts) return texts;
  if (isPreviewStub(block)) return readStubTexts(k);
  texts = textsUnder(block);
  findManyUi.texts.set(block, texts);
  return texts;
}

function textsUnder(root) {
  const texts = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const tag = node.parentNode.localName;
    if (tag !== 'script' && tag !== 'style') texts.push(foldCase(node.data));
  }
  return texts;
}

// A block of a long preview that is not in the DOM (21-preview-window.js) is read from its HTML
// with the placeholders that follow it: straight from the HTML where it is the renderer's usual
// kind, else parsed apart from the page.
const STUB_TEXTS_RUN = 200;

function readStubTexts(k) {
  const kids = findUi.preview.children;
  let end = k;
  while (end < kids.length && end - k < STUB_TEXTS_RUN && isPreviewStub(kids[end]) && !findManyUi.texts.has(kids[end])) end++;
  const htmls = previewShown.blocks.slice(k, end);
  const unread = [];
  const read = [];
  const lists = [];
  for (let j = k; j < end; j++) {
    const texts = htmlTexts(htmls[j - k]);
    if (texts) {
      read.push(j);
      lists.push(texts);
    } else {
      unread.push(j);
    }
  }
  ownTextLists(lists).forEach((texts, b) => findManyUi.texts.set(kids[read[b]], texts));
  if (unread.length) {
    const parsed = document.createElement('template');
    parsed.innerHTML = unread.map((j) => htmls[j - k]).join('\n');
    const blocks = parsed.content.children;
    unread.forEach((j, b) => findManyUi.texts.set(kids[j], textsUnder(blocks[b])));
  }
  return findManyUi.texts.get(kids[k]);
}

// Reading the texts of a long preview's blocks takes over a second at 10 MB (56,000 blocks, most
// parsed from their HTML), and counting a frequent query in all of them a tenth of one. Both are
// done in short idle tasks, the reading from when the find bar opens, and then the query's count
// over all blocks in one task and its marks near the view in a later one (42-find-marks.js); the
// preview's marks for a query wait until they are done, the count and the editor's marks do
// not. A render meanwhile only adds blocks to read.

// The folded query the preview is counted for ('' before there is one).
function previewNeedle() {
  const needle = findUi.bar.hidden ? '' : foldCase(findQuery());
  if (needle !== findManyUi.readNeedle) {
    findManyUi.readNeedle = needle;
    findManyUi.readFrom = 0;
  }
  return needle;
}

// Reading goes on from where it stopped; a count or marking due meanwhile is for an earlier
// query or preview, and comes again after it.
function readPreviewTextsLater() {
  clearTimeout(findManyUi.readTimer);
  findManyUi.readTimer = setTimeout(readPreviewTextsSlice, 0);
}

function stopReadingPreviewTexts() {
  clearTimeout(findManyUi.readTimer);
  findManyUi.readTimer = 0;
  findManyUi.centreWhenRead = false;
}

// Reads blocks' texts, and counts the query in them, for about `ms`; whether it reached the
// last block then.
function readPreviewTexts(ms) {
  const deadline = performance.now() + ms;
  const needle = previewNeedle();
  const kids = findUi.preview.children;
  let k = findManyUi.readFrom;
  while (k < kids.length && performance.now() < deadline) {
    if (needle) countInPreviewBlock(kids[k], k, needle);
    else previewBlockTexts(kids[k], k);
    k++;
  }
  findManyUi.readFrom = k;
  return k === kids.length;
}

function readPreviewTextsSlice() {
  findManyUi.readTimer = 0;
  if (!previewWindowed()) return;
  if (readPreviewTexts(FIND_SLICE_MS)) findManyUi.readTimer = setTimeout(previewTextsCameIn, 0);
  else readPreviewTextsLater();
}

// A block's count is kept with its texts for the last query counted.
function countInPreviewBlock(block, k, needle) {
  const texts = previewBlockTexts(block, k);
  if (texts.needle === needle) return texts.count;
  let n = 0;
  for (const text of texts) n += countFolded(text, needle);
  texts.needle = needle;
  texts.count = n;
  return n;
}

// Counts the query's occurrences in each top-level block of the preview; a block already
// marked for this query keeps its marks, and those marked for another wait to be taken out.
// With `readOnly`, a block not read and counted yet stops it (reading goes on from there) and
// it gives false.
function countPreviewUnits(query, readOnly) {
  const needle = foldCase(query);
  const held = new Map();
  const units = [];
  const old = [];
  let total = 0;
  const kids = findUi.preview.children;
  for (let k = 0; k < kids.length; k++) {
    const node = kids[k];
    const entry = findManyUi.held.size ? findManyUi.held.get(node) : undefined;
    if (entry) held.set(node, entry);
    const kept = entry && entry.query === query;
    let texts = findManyUi.texts.get(node);
    if (!kept && !(texts && texts.needle === needle)) {
      if (readOnly) {
        previewNeedle();
        findManyUi.readFrom = k;
        return false;
      }
      countInPreviewBlock(node, k, needle);
      texts = findManyUi.texts.get(node);
    }
    if (entry && !kept) old.push(node);
    const n = kept ? entry.marks.length : texts.count;
    if (n) {
      const unit = { node, k, index: units.length, lo: total, hi: total + n, marks: kept ? entry.marks : null };
      units.push(unit);
      (texts || previewBlockTexts(node, k)).unit = unit;
    }
    total += n;
  }
  // Blocks no longer in the preview went with their marks.
  findManyUi.held = held;
  findManyUi.units = units;
  findManyUi.unitsLeft = units.filter((u) => !u.marks).length;
  findManyUi.previewTotal = total;
  findManyUi.nextUnit = 0;
  retireOldMarks(old);
  if (!findManyUi.unitsLeft) findUi.previewHits = units.flatMap((u) => u.marks);
  return true;
}

// The preview's marks belong to no query shown now.
function retirePreviewMarks() {
  forgetPreviewUnits();
  const old = [];
  for (const node of findUi.preview.children) if (findManyUi.held.has(node)) old.push(node);
  findManyUi.held = new Map(old.map((node) => [node, findManyUi.held.get(node)]));
  retireOldMarks(old);
}

// Old marks go at once when few, else near the view at once and the rest later.
function retireOldMarks(old) {
  findManyUi.old = old;
  findManyUi.nextOld = 0;
  let marks = 0;
  for (const node of old) marks += findManyUi.held.get(node).marks.length;
  if (marks < FIND_MANY_FROM) {
    for (const node of old) unmarkPreviewBlock(node);
    findManyUi.nextOld = old.length;
  } else {
    markNearView();
  }
}

// The length of a block's text, which marking or unmarking it lays out again.
function previewBlockLength(node) {
  let n = 0;
  for (const text of findManyUi.texts.get(node) || []) n += text.length;
  return n;
}

// Takes a block's marks out, joining its text as it was; the current query's marks stay.
// Returns how much text that lays out again.
function unmarkPreviewBlock(node) {
  const entry = findManyUi.held.get(node);
  if (!entry || entry.query === findUi.previewQuery) return 0;
  findManyUi.held.delete(node);
  const parents = new Set();
  for (const mark of entry.marks) {
    const parent = mark.parentNode;
    if (!parent) continue;
    parents.add(parent);
    parent.replaceChild(document.createTextNode(mark.textContent), mark);
  }
  for (const parent of parents) parent.normalize();
  return previewBlockLength(node);
}

// Gives a block the current query's marks; returns how much text that lays out again.
function markPreviewUnit(unit) {
  // A block not in the DOM gets its marks when it comes in.
  if (unit.marks || isPreviewStub(unit.node)) return 0;
  const query = findUi.previewQuery;
  unmarkPreviewBlock(unit.node);
  unit.marks = markPreviewNodes(previewTextNodes(unit.node, foldCase(query)), query);
  findManyUi.held.set(unit.node, { query, marks: unit.marks });
  if (--findManyUi.unitsLeft === 0) findUi.previewHits = findManyUi.units.flatMap((u) => u.marks);
  return previewBlockLength(unit.node);
}

function markAllPreviewUnits() {
  for (const unit of findManyUi.units) markPreviewUnit(unit);
}

// The preview's text nodes under `root` that hold the query, in document order, leaving out
// the text of marks, scripts and styles.
function previewTextNodes(root, needle) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => {
      const tag = node.parentNode.localName;
      if (tag === 'mark' || tag === 'script' || tag === 'style') return NodeFilter.FILTER_SKIP;
      return foldCase(node.data).includes(needle) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
    },
  });
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

// The preview's number of occurrence marks, counting those not built yet.
function previewHitCount() {
  return findManyUi.previewTotal;
}

// The preview's mark of its `ordinal`-th occurrence, built when it is not yet.
function previewMarkAt(ordinal) {
  if (ordinal < 0 || ordinal >= findManyUi.previewTotal) return null;
  const unit = itemHolding(findManyUi.units, ordinal);
  if (isPreviewStub(unit.node)) bringPreviewBlockIn(unit.k);
  markPreviewUnit(unit);
  findManyUi.lastOrdinal = ordinal;
  return unit.marks ? unit.marks[ordinal - unit.lo] || null : null;
}

// Whether the block of the preview's `ordinal`-th mark is one a long preview has not put in.
function previewMarkNotIn(ordinal) {
  if (ordinal < 0 || ordinal >= findManyUi.previewTotal) return false;
  return isPreviewStub(itemHolding(findManyUi.units, ordinal).node);
}

// A block of a long preview went out of the DOM or came in: `old` gave way to `now`, the same
// block. Its text stays known; its marks went with `old`, and `now`, when real, gets them (with
// the chosen occurrence's look, when it lies there).
function previewBlockSwapped(old, now) {
  const texts = findManyUi.texts.get(old);
  if (texts) findManyUi.texts.set(now, texts);
  findManyUi.held.delete(old);
  const unit = texts && texts.unit;
  if (!unit || unit.node !== old || findManyUi.units[unit.index] !== unit) return;
  unit.node = now;
  if (unit.marks) {
    unit.marks = null;
    findManyUi.unitsLeft++;
    findUi.previewHits = [];
  }
  markPreviewUnit(unit);
  const active = findManyUi.activeOrdinal;
  if (unit.marks && active >= unit.lo && active < unit.hi) {
    findUi.previewActive = unit.marks[active - unit.lo];
    findUi.previewActive.classList.add('find-hit-active');
  }
}

function forgetPreviewUnits() {
  findManyUi.units = [];
  findManyUi.unitsLeft = 0;
  findManyUi.previewTotal = 0;
  findManyUi.nextUnit = 0;
}
