// Preview update: puts a render's HTML into the preview, replacing only the top-level blocks that changed.

// Laying out a whole new preview costs far more than rendering the Markdown, and
// a keystroke changes one block; so the preview keeps every block that is still
// the same and the browser lays out only the new ones. The result is the same
// DOM that assigning the whole HTML would give.

const DATA_LINE = / data-line="\d+"/g;
const previewShown = {
  blocks: null, // HTML of each top-level block now in the preview, or null: unknown
  edges: null, // the first and last block element, to notice a preview changed by others
};

// The renderer's output is a run of top-level elements joined by line breaks; its
// text and attribute values never hold a raw "<" or ">". Anything else gives
// null and the caller replaces the whole preview.
function splitTopLevelBlocks(html) {
  const blocks = [];
  let depth = 0;
  let start = 0;
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0 || (depth === 0 && lt !== i)) return null;
    const gt = html.indexOf('>', lt);
    if (gt < 0) return null;
    if (html.charCodeAt(lt + 1) === 47) depth--;
    else if (!isVoidTag(html, lt + 1)) depth++;
    if (depth < 0) return null;
    i = gt + 1;
    if (depth === 0) {
      blocks.push(html.slice(start, i));
      if (i < html.length) {
        if (html.charCodeAt(i) !== 10) return null;
        i++;
      }
      start = i;
    }
  }
  return depth === 0 && start === html.length ? blocks : null;
}

// The renderer's elements without an end tag: br, hr, img and input.
function isVoidTag(html, at) {
  const c = html.charCodeAt(at);
  const endsAt = (n) => {
    const after = html.charCodeAt(at + n);
    return after === 62 || after === 32 || after === 47;
  };
  if (c === 98 || c === 104) return html.charCodeAt(at + 1) === 114 && endsAt(2); // br, hr
  if (c !== 105) return false;
  return (html.startsWith('mg', at + 1) && endsAt(3)) || (html.startsWith('nput', at + 1) && endsAt(5));
}

function replaceWholePreview(html, blocks) {
  stopPreviewFill();
  leaveWindowedPreview();
  previewEl.innerHTML = html;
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

function showPreviewHtml(html) {
  const blocks = splitTopLevelBlocks(html);
  // A fill cut short leaves a preview that shows the blocks in so far, which the new ones are compared with.
  stopPreviewFill();
  const old = previewShown.blocks;
  // A very long preview keeps only the blocks near the view (21-preview-window.js).
  const windowed = Boolean(blocks) && html.length > WINDOW_FROM_CHARS;
  if (!blocks || !previewStillShows(old) || windowed !== previewWindowed()) {
    leaveWindowedPreview();
    if (windowed) {
      previewEl.textContent = '';
      showWindowedPreview(blocks);
    } else if (!blocks || html.length <= previewFillFrom()) {
      replaceWholePreview(html, blocks);
    } else {
      previewEl.textContent = '';
      fillPreviewFrom(blocks, 0);
    }
    return;
  }
  const elements = previewEl.children;
  const same = (k, j) => old[k] === blocks[j] || (sameBesideLines(old[k], blocks[j]) && (renumberHeadings(elements[k], blocks[j]), true));
  const shorter = Math.min(old.length, blocks.length);
  let p = 0;
  while (p < shorter && same(p, p)) p++;
  let s = 0;
  while (s < shorter - p && same(old.length - 1 - s, blocks.length - 1 - s)) s++;
  const oldEnd = old.length - s;
  const newEnd = blocks.length - s;
  if (p === oldEnd && p === newEnd) {
    previewShown.blocks = blocks;
    return;
  }

  // Everything between the last kept block of the start and the first kept block
  // of the end goes, separators included, and the new blocks take its place.
  const range = document.createRange();
  if (p > 0) range.setStartAfter(elements[p - 1]);
  else range.setStart(previewEl, 0);
  if (s > 0) range.setEndBefore(elements[oldEnd]);
  else range.setEnd(previewEl, previewEl.childNodes.length);
  range.deleteContents();
  if (windowed) {
    previewShown.blocks = blocks;
    insertWindowedBlocks(range, p, oldEnd, newEnd, s > 0);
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
  if (text !== '') {
    const parsed = document.createElement('template');
    parsed.innerHTML = text;
    range.insertNode(parsed.content);
  }
  previewShown.blocks = blocks;
  previewShown.edges = blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}
