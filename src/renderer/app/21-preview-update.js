// Preview update: puts a render's top-level blocks into the preview, replacing only those that changed.

// Laying out a whole new preview costs far more than rendering the Markdown, and
// a keystroke changes one block; so the preview keeps every block that is still
// the same and the browser lays out only the new ones. The result is the same
// DOM that assigning the whole HTML would give.

const DATA_LINE = / data-line="\d+"/g;
const previewShown = {
  blocks: null, // HTML of each top-level block now in the preview, or null: unknown
  edges: null, // the first and last block element, to notice a preview changed by others
  // The renders' changes since the windowed outline last read its headings, as { change, after }.
  changes: [],
};
const CHANGES_KEPT = 8;

function replaceWholePreview(html, blocks) {
  stopPreviewFill();
  leaveWindowedPreview();
  previewEl.innerHTML = html;
  splitLongCode(previewEl);
  previewShown.blocks = blocks;
  previewShown.edges = blocks && blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}

function previewStillShows(blocks) {
  if (!blocks || previewEl.childElementCount !== blocks.length) return false;
  if (!blocks.length) return true;
  return Boolean(previewShown.edges) && previewEl.firstElementChild === previewShown.edges[0] && previewEl.lastElementChild === previewShown.edges[1];
}

// Same block apart from the heading line numbers, which move whenever lines are
// added or removed above it.
function sameBesideLines(a, b) {
  return a.includes(' data-line="') && a.replace(DATA_LINE, '') === b.replace(DATA_LINE, '');
}

function renumberHeadings(el, html) {
  const lines = html.match(DATA_LINE) || [];
  const targets = el.matches('[data-line]') ? [el, ...el.querySelectorAll('[data-line]')] : [...el.querySelectorAll('[data-line]')];
  targets.forEach((target, k) => {
    if (k < lines.length) target.setAttribute('data-line', lines[k].slice(12, -1));
  });
}

// `blocks`: the render's top-level blocks, `htmlLength` their length joined by line breaks; `change`
// (or null) tells which of them differ from the blocks of the render before (21-preview-source.js).
function showPreviewBlocks(blocks, htmlLength, change) {
  // A fill cut short leaves a preview that shows the blocks in so far, which the new ones are compared with.
  stopPreviewFill();
  if (change) {
    previewShown.changes.push({ change, after: blocks });
    if (previewShown.changes.length > CHANGES_KEPT) previewShown.changes.shift();
  }
  const old = previewShown.blocks;
  // A very long preview keeps only the blocks near the view (21-preview-window.js).
  const windowed = htmlLength > WINDOW_FROM_CHARS;
  // A compact list (21-preview-blocks.js) that an edit made short goes in whole, as texts.
  if (!windowed && isCompactBlocks(blocks)) blocks = blocks.slice();
  // Compact blocks are rendered again to be read: compared only around a change the source knows.
  const unknownChange = isCompactBlocks(blocks) && blocks !== old && !(change && change.before === old);
  if (!previewStillShows(old) || windowed !== previewWindowed() || unknownChange) {
    leaveWindowedPreview();
    if (windowed) {
      previewEl.textContent = '';
      showWindowedPreview(blocks);
    } else if (htmlLength <= previewFillFrom()) {
      replaceWholePreview(blocks.join('\n'), blocks);
    } else {
      previewEl.textContent = '';
      fillPreviewFrom(blocks, 0);
    }
    return;
  }
  if (blocks === old) return; // the same render again
  const elements = previewEl.children;
  const same = (k, j) => {
    const was = old.at(k);
    const now = blocks.at(j);
    return was === now || (sameBesideLines(was, now) && (renumberHeadings(elements[k], now), true));
  };
  const shorter = Math.min(old.length, blocks.length);
  let p = 0;
  let s = 0;
  let scanned = shorter;
  if (change && change.before === old) {
    // Only the blocks the source rendered again need a look; those after them moved their heading lines.
    p = change.from;
    s = old.length - change.oldTo;
    if (change.shift) moveHeadingLines(old, blocks, change.oldTo, change.newTo);
    scanned = Math.min(change.oldTo, change.newTo);
  }
  while (p < scanned && same(p, p)) p++;
  while (s < shorter - p && same(old.length - 1 - s, blocks.length - 1 - s)) s++;
  const oldEnd = old.length - s;
  const newEnd = blocks.length - s;
  if (p === oldEnd && p === newEnd) {
    previewShown.blocks = blocks;
    return;
  }

  // Everything between the last kept block of the start and the first kept block
  // of the end goes, separators included, and the new blocks take its place.
  const before = s > 0 ? elements[oldEnd] : null;
  removePreviewNodes(p > 0 ? elements[p - 1] : null, before);
  if (windowed) {
    previewShown.blocks = blocks;
    insertWindowedBlocks(before, p, oldEnd, newEnd);
    return;
  }
  // A long run of new blocks at the end (the rest of a fill that an edit cut short) goes in by parts too.
  if (s === 0 && blocksLength(blocks, p, newEnd) > previewFillFrom()) {
    fillPreviewFrom(blocks, p);
    return;
  }
  const middle = blocks.slice(p, newEnd).join('\n');
  const text = middle === ''
    ? (p > 0 && s > 0 ? '\n' : '')
    : (p > 0 ? '\n' : '') + middle + (s > 0 ? '\n' : '');
  if (text !== '') previewEl.insertBefore(previewFragment(text), before);
  previewShown.blocks = blocks;
  previewShown.edges = blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}

// Removes the preview's nodes after `first` up to `last` (null: from the start, to the end) one by
// one. No range is used here, to remove nor to insert: in WebKitGTK a range's deleteContents over
// the 112,000 nodes of a ten-megabyte preview took 22 s, and so did removing them one by one while
// a range that had inserted them was still alive (an edit opening a fence near the top makes one
// block of all the rest, and closing it brings all the rest back).
function removePreviewNodes(first, last) {
  for (let node = first ? first.nextSibling : previewEl.firstChild; node && node !== last;) {
    const next = node.nextSibling;
    node.remove();
    node = next;
  }
}

// The kept blocks from `oldFrom` on (at `newFrom` now) moved their heading lines by `shift`: those
// in the DOM get the new numbers.
function moveHeadingLines(old, blocks, oldFrom, newFrom) {
  const windowed = previewWindowed();
  const elements = previewEl.children;
  // A compact list keeps the blocks with headings as texts; its other blocks hold no line numbers.
  const compact = isCompactBlocks(old);
  for (let k = oldFrom, j = newFrom; k < old.length; k++, j++) {
    if ((compact && !old.heldAsText(k)) || (windowed && !previewWindow.real[k])) continue;
    const now = blocks.at(j);
    if (old.at(k) !== now) renumberHeadings(elements[k], now);
  }
}
