// Find hits: which preview mark shows which of the editor's occurrences, since some occurrences have no text in the preview.

// Markdown whose text the preview does not show as text: an image (its alt text
// becomes an attribute) and a link's address.
const HIDDEN_IN_PREVIEW = /!\[[^\]]*\]\(\s*[^\s)]+\s*\)|\]\(\s*[^\s)]+\s*\)/g;

// For each occurrence in `findUi.matches`, whether the preview shows it as text; null
// when that does not explain the preview's count of marks, and so cannot be trusted.
function occurrencesShownInPreview() {
  const text = findUi.editor.value;
  const length = findQuery().length;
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
  return shown.filter(Boolean).length === previewHitCount() ? shown : null;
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
