// Scroll sync: in split mode the editor and the preview keep the same relative scroll position; the find layer follows the editor.

// How long a smooth scroll that the page started may take to arrive before the pane counts
// as the user's again (a long smooth scroll takes over a second).
const SMOOTH_ARRIVAL_MS = 3000;

const scrollSyncUi = {
  editor: editorView,
  preview: document.getElementById('preview'),
  previewPane: document.getElementById('preview-pane'),
  // Panes that the page itself has just put somewhere (a copied position, an occurrence, a
  // heading), with where and until when. Their own scroll reports on the way and on arrival
  // are not copied: engines release `lock` in the same frame, before the moved pane
  // reports, and a jump's smooth scrolls can outlast any fixed pause.
  placed: new Map(),
  // Set while the page itself moves a pane (a copied position, both to the top): no copying back.
  lock: false,
  // Until when (Date.now()) copying is paused.
  suppressUntil: 0,
  ready: false,
};

function initScrollSync() {
  if (scrollSyncUi.ready) return;
  scrollSyncUi.ready = true;
  scrollSyncUi.editor.addEventListener('scroll', onEditorScroll);
  // Whichever of the pane and its article is the scrolling box reports; the other never scrolls.
  scrollSyncUi.previewPane.addEventListener('scroll', onPreviewScroll);
  scrollSyncUi.preview.addEventListener('scroll', onPreviewScroll);
}

// The element that scrolls the preview: the article when its own style makes it scroll, else the pane.
function previewScrollBox() {
  const overflow = getComputedStyle(scrollSyncUi.preview).overflowY;
  return overflow === 'auto' || overflow === 'scroll' ? scrollSyncUi.preview : scrollSyncUi.previewPane;
}

function pauseScrollSync(ms) {
  scrollSyncUi.suppressUntil = Math.max(scrollSyncUi.suppressUntil, Date.now() + ms);
}

// Records that the page has put `el` at `top` itself: at once (smooth false) or by a smooth
// scroll that is under way. A smooth scroll to where the pane already is never reports.
function notePlacedScroll(el, top, smooth) {
  const max = Math.max(0, el.scrollHeight - el.clientHeight);
  const target = Math.min(max, Math.max(0, top));
  if (smooth && Math.abs(el.scrollTop - target) < 1) return;
  scrollSyncUi.placed.set(el, { top: target, until: Date.now() + (smooth ? SMOOTH_ARRIVAL_MS : 0), arrived: false });
}

// True for a report of the pane's own placed scrolling: on the way to the place (until the
// time allowed for it), on arrival, and while it stays there. The first report elsewhere
// after that is the user's.
function isPlacedScroll(el, now) {
  const placed = scrollSyncUi.placed.get(el);
  if (!placed) return false;
  if (Math.abs(el.scrollTop - placed.top) < 1) {
    placed.arrived = true;
    return true;
  }
  if (!placed.arrived && now < placed.until) return true;
  scrollSyncUi.placed.delete(el);
  return false;
}

function onEditorScroll() {
  followEditorScroll();
  copyScrollPosition(scrollSyncUi.editor, previewScrollBox());
}

function onPreviewScroll() {
  syncOutlineActive();
  copyScrollPosition(previewScrollBox(), scrollSyncUi.editor);
}

// A preview that went in by parts was shorter than the document until its last part: the editor
// may have moved on meanwhile (a key at launch, Ctrl+End), and the preview takes its place from it.
// A copy made just before holds the lock until its frame: the preview follows in that frame.
function followEditorAfterGrowth() {
  if (scrollSyncUi.lock) {
    requestAnimationFrame(followEditorAfterGrowth);
    return;
  }
  copyScrollPosition(scrollSyncUi.editor, previewScrollBox());
}

function copyScrollPosition(from, to) {
  const now = Date.now();
  if (isPlacedScroll(from, now)) return;
  if (state.mode !== 'split' || scrollSyncUi.lock || now < scrollSyncUi.suppressUntil) return;
  const ratio = from.scrollTop / Math.max(1, from.scrollHeight - from.clientHeight);
  const top = ratio * Math.max(0, to.scrollHeight - to.clientHeight);
  if (Math.abs(to.scrollTop - top) < 1) return;
  scrollSyncUi.lock = true;
  to.scrollTop = top;
  notePlacedScroll(to, to.scrollTop, false);
  requestAnimationFrame(() => { scrollSyncUi.lock = false; });
}
