// Find's fold of the editor's text: kept while the find bar is open, made ahead in idle slices, and after an edit made again only around the change.

// The editor's text folded, kept while the find bar is open: folding 10 MB takes ~30 ms, which
// each change of the query would pay again. After an edit only the changed lines are folded
// again; a letter's lower case may depend on its neighbours (a final sigma), never across a
// line break. A text with characters whose lower case has another length is folded whole.
const foldedEditor = { text: null, folded: '', plain: false };
// A long text is folded ahead in idle slices of whole lines from when the bar opens, so that
// the first query only counts: the text, its folded pieces and where the next one starts.
const foldAhead = { text: null, pieces: [], at: 0, timer: 0 };
const FOLD_AHEAD_CHARS = 262144;

function foldedEditorText(text) {
  const kept = foldedEditor;
  if (kept.text === text) return kept.folded;
  // Lower case that keeps every length is the fold itself; otherwise null.
  const plainLower = (part) => {
    const lower = part.toLowerCase();
    return lower.length === part.length ? lower : null;
  };
  let folded = null;
  if (foldAhead.text === text) {
    const rest = plainLower(text.slice(foldAhead.at));
    if (rest !== null) folded = foldAhead.pieces.join('') + rest;
  } else if (kept.plain) {
    const { head, tail } = commonEnds(kept.text, text);
    const from = head ? text.lastIndexOf('\n', head - 1) + 1 : 0;
    let to = text.indexOf('\n', text.length - tail);
    if (to < 0) to = text.length;
    const changed = plainLower(text.slice(from, to));
    if (changed !== null) folded = kept.folded.slice(0, from) + changed + kept.folded.slice(to - text.length + kept.text.length);
  }
  stopFoldingAhead();
  const plain = folded !== null || (folded = plainLower(text)) !== null;
  if (!plain) folded = foldCase(text);
  Object.assign(kept, { text, folded, plain });
  return folded;
}

function foldEditorTextAhead() {
  const text = findUi.editor.value;
  if (text.length <= FIND_DEFER_CHARS || foldedEditor.text === text) return;
  stopFoldingAhead();
  Object.assign(foldAhead, { text, pieces: [], at: 0, timer: setTimeout(foldAheadSlice, 0) });
}

function foldAheadSlice() {
  foldAhead.timer = 0;
  const text = foldAhead.text;
  // After an edit meanwhile, the next query folds what it needs.
  if (findUi.bar.hidden || text !== findUi.editor.value) {
    stopFoldingAhead();
    return;
  }
  const deadline = performance.now() + FIND_SLICE_MS;
  while (foldAhead.at < text.length && performance.now() < deadline) {
    const end = text.indexOf('\n', foldAhead.at + FOLD_AHEAD_CHARS);
    const piece = text.slice(foldAhead.at, end < 0 ? text.length : end + 1);
    const lower = piece.toLowerCase();
    // A text that does not fold plainly is folded whole when a query comes.
    if (lower.length !== piece.length) {
      stopFoldingAhead();
      return;
    }
    foldAhead.pieces.push(lower);
    foldAhead.at += piece.length;
  }
  if (foldAhead.at < text.length) foldAhead.timer = setTimeout(foldAheadSlice, 0);
  else foldedEditorText(text);
}

function stopFoldingAhead() {
  clearTimeout(foldAhead.timer);
  Object.assign(foldAhead, { text: null, pieces: [], at: 0, timer: 0 });
}

function forgetFoldedEditorText() {
  stopFoldingAhead();
  Object.assign(foldedEditor, { text: null, folded: '', plain: false });
}
