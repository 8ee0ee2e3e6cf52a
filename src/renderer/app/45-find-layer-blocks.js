// Find layer in blocks: the editor's highlight layer for a long text or very many occurrences, cut into blocks of whole lines that are put in, marked and taken out one by one.

// Cuts the text from `from` to `end` at line breaks into block ranges. A block never ends with
// a line break (an element drops a final empty line that the editor shows); the break between
// two blocks is the boundary itself. `end` is the text's end or a boundary.
function cutLayerText(text, from = 0, end = text.length) {
  const ranges = [];
  while (from < end) {
    let to = text.indexOf('\n', from + FIND_BLOCK_CHARS);
    while (to !== -1 && to < end && text.charCodeAt(to - 1) === 10) to = text.indexOf('\n', to + 1);
    if (to === -1 || to > end) to = end;
    ranges.push([from, to]);
    from = to + 1;
  }
  return ranges;
}

function layerBlockText(text, block) {
  // The last block carries the line that the editor keeps after a final line break.
  return block.to === text.length ? `${text.slice(block.from)}\n ` : text.slice(block.from, block.to);
}

function newLayerBlocks(text, ranges) {
  return ranges.map(([from, to]) => {
    const block = { el: document.createElement('div'), from, to, lo: 0, hi: 0, query: null };
    block.el.textContent = layerBlockText(text, block);
    return block;
  });
}

// Cuts the layer for a new text. After an edit only the blocks around the change are new: the
// others keep their element, so only the changed lines are laid out again, and their marks,
// which depend on their text alone (a query holds no line break).
function rebuildLayerBlocks(text) {
  const old = findManyUi.blocksText;
  const blocks = findManyUi.blocks;
  findManyUi.blocksText = text;
  if (old === null || !blocks.length) {
    findManyUi.blocks = newLayerBlocks(text, cutLayerText(text));
    findUi.layer.textContent = '';
    findManyUi.attached = 0;
    return;
  }
  const shorter = Math.min(old.length, text.length);
  let same = 0;
  while (same < shorter && old.charCodeAt(same) === text.charCodeAt(same)) same++;
  let sameEnd = 0;
  while (sameEnd < shorter - same && old.charCodeAt(old.length - 1 - sameEnd) === text.charCodeAt(text.length - 1 - sameEnd)) sameEnd++;
  // Kept at the start: blocks whose text and closing break come before the change. Kept at the
  // end: blocks whose text, opening break and the character before it come after it.
  let a = 0;
  while (a < blocks.length && blocks[a].to < same) a++;
  let b = blocks.length;
  while (b > a && blocks[b - 1].from - 2 >= old.length - sameEnd) b--;
  const shift = text.length - old.length;
  const stretch = () => [a > 0 ? blocks[a - 1].to + 1 : 0, b < blocks.length ? blocks[b].from + shift - 1 : text.length];
  let [from, end] = stretch();
  // An empty stretch would be an empty element where the editor shows a line: it takes in a neighbour.
  while (end <= from && (a > 0 || b < blocks.length)) {
    if (b < blocks.length) b++;
    else a--;
    [from, end] = stretch();
  }
  const fresh = newLayerBlocks(text, cutLayerText(text, from, end));
  for (let k = b; k < blocks.length; k++) {
    blocks[k].from += shift;
    blocks[k].to += shift;
  }
  findManyUi.blocks = blocks.slice(0, a).concat(fresh, blocks.slice(b));
  // The layer keeps holding the first blocks: new ones go in where blocks after them are in
  // it, and otherwise come like those of a new text, as the view nears them.
  const attached = findManyUi.attached;
  if (a >= attached) return;
  const range = document.createRange();
  if (a > 0) range.setStartAfter(blocks[a - 1].el);
  else range.setStart(findUi.layer, 0);
  if (b < attached) range.setEndBefore(blocks[b].el);
  else range.setEnd(findUi.layer, findUi.layer.childNodes.length);
  range.deleteContents();
  if (b >= attached) {
    findManyUi.attached = a;
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const block of fresh) fragment.appendChild(block.el);
  range.insertNode(fragment);
  findManyUi.attached = attached + fresh.length - (b - a);
}

// Puts the blocks up to `count` into the layer, in order.
function attachLayerBlocks(count) {
  const blocks = findManyUi.blocks;
  const end = Math.min(count, blocks.length);
  if (findManyUi.attached >= end) return;
  const fragment = document.createDocumentFragment();
  for (let k = findManyUi.attached; k < end; k++) fragment.appendChild(blocks[k].el);
  findUi.layer.appendChild(fragment);
  findManyUi.attached = end;
}

// Puts into the layer every block that may lie above the end of the screen below the editor's
// view. A wrapped line only pushes the text further down, so the text of that many lines is enough.
function attachLayerNearView() {
  const blocks = findManyUi.blocks;
  if (findManyUi.layerOff || findManyUi.attached >= blocks.length) return;
  const editor = findUi.editor;
  const lines = Math.ceil((editor.scrollTop + 2 * editor.clientHeight) / editorLineHeight()) + 1;
  const text = findManyUi.blocksText;
  let at = -1;
  for (let n = 0; n < lines; n++) {
    at = text.indexOf('\n', at + 1);
    if (at === -1) {
      at = text.length;
      break;
    }
  }
  let count = findManyUi.attached;
  while (count < blocks.length && blocks[count].from <= at) count++;
  attachLayerBlocks(count);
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

// The layer in blocks: plain text, marked near the view. A new text or query changes no block
// at once beyond those near the view; the rest follow in idle tasks or when they come near.
function highlightLayerInBlocks(text, query) {
  const textChanged = findManyUi.blocksText !== text;
  // The ordinals move with the text and the query: the old active mark is found before they do.
  const active = textChanged || findUi.layerQuery !== query ? shownLayerMark(findUi.layerActive) : null;
  if (textChanged) rebuildLayerBlocks(text);
  if (textChanged || findUi.layerQuery !== query) {
    if (active) active.className = '';
    assignLayerOrdinals();
    findUi.layerText = text;
    findUi.layerQuery = query;
    findUi.layerActive = -1;
  }
  fitLayerToEditor(findUi.layer);
  markLayerActive(findUi.index);
  followEditorScroll();
  markNearView();
}

// Whether the blocks' ordinals still index `findUi.matches`: after an edit or a change of the
// query the offsets are counted at once, while the layer is rebuilt later.
function layerBlocksCurrent() {
  return findManyUi.blocksText === findUi.countedText && findUi.layerQuery === findUi.countedQuery;
}

// Gives a block the marks of the current query (or none, where it has no occurrence); returns
// how much text the change lays out again.
function markLayerBlock(block) {
  const query = findUi.layerQuery;
  if (block.query === query || !layerBlocksCurrent()) return 0;
  block.query = query;
  const text = findManyUi.blocksText;
  if (block.lo === block.hi) {
    if (!block.el.firstElementChild) return 0;
    block.el.textContent = layerBlockText(text, block);
    return block.to - block.from;
  }
  let html = markedTextHtml(text, query, block.from, block.to, block.lo, block.hi);
  if (block.to === text.length) html += '\n ';
  block.el.innerHTML = html;
  return block.to - block.from;
}

// The mark of occurrence `index` as the blocks show it now, built or not.
function shownLayerMark(index) {
  if (index < 0 || !layerInBlocks()) return null;
  const block = itemHolding(findManyUi.blocks, index);
  if (block.query !== findUi.layerQuery || index >= block.hi) return null;
  return block.el.children[index - block.lo] || null;
}

// The layer's mark of occurrence `index`, built when it is not yet.
function layerMarkFor(index) {
  if (index < 0) return null;
  if (!layerInBlocks()) return findUi.layer.children[index] || null;
  const k = indexHolding(findManyUi.blocks, index);
  const block = findManyUi.blocks[k];
  if (index >= block.hi || !layerBlocksCurrent()) return null;
  markLayerBlock(block);
  attachLayerBlocks(k + 1);
  return block.el.children[index - block.lo] || null;
}

function forgetLayerBlocks() {
  findManyUi.blocks = [];
  findManyUi.blocksText = null;
  findManyUi.attached = 0;
  findManyUi.layerOff = false;
}

// The layer leaves sight at once; its blocks leave it from the last in idle tasks. A search
// before they are all gone finds the text still there.
function retireLayerBlocks() {
  const active = shownLayerMark(findUi.layerActive);
  if (active) active.className = '';
  findUi.layer.classList.add('find-layer-off');
  findManyUi.layerOff = true;
  scheduleFindIdle();
}

// Takes the last block out of the layer; the last block of all goes with the rest.
function detachLastLayerBlock() {
  findManyUi.blocks[--findManyUi.attached].el.remove();
  if (!findManyUi.attached) forgetLayerBlocks();
}
