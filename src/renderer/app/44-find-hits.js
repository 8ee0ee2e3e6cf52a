// Find hits: which preview mark shows which of the editor's occurrences, since some occurrences have no text in the preview.

// Markdown whose text the preview does not show as text: an image (its alt text
// becomes an attribute) and a link's address.
const HIDDEN_IN_PREVIEW = /!\[[^\]]*\]\(\s*[^\s)]+\s*\)|\]\(\s*[^\s)]+\s*\)/g;

// The ordinals of the occurrences in `findUi.matches` that the preview does not show as text,
// in order; null when that does not explain the preview's count of marks, and so cannot be
// trusted. Kept for the text, query and count it was worked out for, and the hidden ranges for
// the text: at 10 MB finding them takes ~15 ms, which each Enter or query would cost again.
const shownInPreview = { text: null, query: null, total: -1, hidden: null };
const hiddenInPreview = { text: null, starts: null, ends: null };

function occurrencesHiddenInPreview() {
  const text = findUi.editor.value;
  const query = findQuery();
  const total = previewHitCount();
  const kept = shownInPreview;
  if (kept.text !== text || kept.query !== query || kept.total !== total) {
    Object.assign(kept, { text, query, total, hidden: workOutHiddenInPreview(text, query.length, total) });
  }
  return kept.hidden;
}

// The kept texts go with the find bar.
function forgetShownInPreview() {
  Object.assign(shownInPreview, { text: null, query: null, total: -1, hidden: null });
  Object.assign(hiddenInPreview, { text: null, starts: null, ends: null });
}

function rangesHiddenInPreview(text) {
  const kept = hiddenInPreview;
  if (kept.text !== text) {
    const starts = [];
    const ends = [];
    HIDDEN_IN_PREVIEW.lastIndex = 0;
    for (let m = HIDDEN_IN_PREVIEW.exec(text); m; m = HIDDEN_IN_PREVIEW.exec(text)) {
      starts.push(m.index);
      ends.push(m.index + m[0].length);
    }
    Object.assign(kept, { text, starts, ends });
  }
  return kept;
}

function workOutHiddenInPreview(text, length, total) {
  const { starts, ends } = rangesHiddenInPreview(text);
  const matches = findUi.matches;
  const hidden = [];
  let k = 0;
  for (let i = 0; i < matches.length; i++) {
    const start = matches[i];
    while (k < ends.length && ends[k] <= start) k++;
    if (k < ends.length && starts[k] < start + length) hidden.push(i);
  }
  return matches.length - hidden.length === total ? hidden : null;
}

// The preview mark of occurrence `index`, or null when the preview shows it nowhere.
function previewHitFor(index) {
  const ordinal = previewOrdinalFor(index);
  return ordinal < 0 ? null : previewMarkAt(ordinal);
}

// Which of the preview's marks shows occurrence `index`; -1 for none. Where the preview's
// marks cannot be matched up, they are taken in order.
function previewOrdinalFor(index) {
  if (findUi.previewQuery !== findQuery()) return -1;
  if (previewHitCount() === findUi.matches.length) return index;
  const hidden = occurrencesHiddenInPreview();
  if (!hidden) return index;
  const before = lastAtOrBelow(hidden, index) + 1;
  return before && hidden[before - 1] === index ? -1 : index - before;
}
