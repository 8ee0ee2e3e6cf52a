// Find hits: which preview mark shows which of the editor's occurrences, since some occurrences have no text in the preview.

// Markdown whose text the preview does not show as text: an image (its alt text
// becomes an attribute) and a link's address.
const HIDDEN_IN_PREVIEW = /!\[[^\]]*\]\(\s*[^\s)]+\s*\)|\]\(\s*[^\s)]+\s*\)/g;

// For each occurrence in `findUi.matches`, whether the preview shows it as text; null
// when that does not explain the preview's count of marks, and so cannot be trusted. Kept for
// the text, query and count it was worked out for: at 10 MB that takes tens of milliseconds,
// which each Enter would cost again.
const shownInPreview = { text: null, query: null, total: -1, shown: null };

function occurrencesShownInPreview() {
  const text = findUi.editor.value;
  const query = findQuery();
  const total = previewHitCount();
  const kept = shownInPreview;
  if (kept.text !== text || kept.query !== query || kept.total !== total) {
    Object.assign(kept, { text, query, total, shown: workOutShownInPreview(text, query.length, total) });
  }
  return kept.shown;
}

// The kept text goes with the find bar.
function forgetShownInPreview() {
  Object.assign(shownInPreview, { text: null, query: null, total: -1, shown: null });
}

function workOutShownInPreview(text, length, total) {
  const hidden = [];
  HIDDEN_IN_PREVIEW.lastIndex = 0;
  for (let m = HIDDEN_IN_PREVIEW.exec(text); m; m = HIDDEN_IN_PREVIEW.exec(text)) {
    hidden.push([m.index, m.index + m[0].length]);
  }
  let k = 0;
  const shown = findUi.matches.map((start) => {
    while (k < hidden.length && hidden[k][1] <= start) k++;
    return !(k < hidden.length && hidden[k][0] < start + length);
  });
  return shown.filter(Boolean).length === total ? shown : null;
}

// The preview mark of occurrence `index`, or null when the preview shows it nowhere.
// Where the preview's marks cannot be matched up, they are taken in order.
function previewHitFor(index) {
  if (findUi.previewQuery !== findQuery()) return null;
  if (previewHitCount() === findUi.matches.length) return previewMarkAt(index);
  const shown = occurrencesShownInPreview();
  if (!shown) return previewMarkAt(index);
  if (!shown[index]) return null;
  let ordinal = 0;
  for (let i = 0; i < index; i++) if (shown[i]) ordinal++;
  return previewMarkAt(ordinal);
}
