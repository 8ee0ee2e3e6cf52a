// Outline window: a long outline keeps in the DOM only the rows near its view, between two spacers as tall as the rows they stand for.

// Every row has the same height (one text size and padding for all levels), so the spacers are
// exact and a row's place is its index times that height. The rows come and go as the body
// scrolls or changes size; whatever reads the rows asks `outlineRow` for one.
const OUTLINE_WINDOW_MARGIN = 40; // rows kept beyond each edge of the view

const outlineWindow = {
  on: false,
  // The rows [from, to) are in, between the spacers `top` and `bottom`.
  from: 0,
  to: 0,
  top: null,
  bottom: null,
  rowPx: 0, // a row's height, 0 until one was laid out
  frame: 0,
};

// Builds the window for the outline's items in the emptied body, at the scroll it had.
function showOutlineWindow(scrollTop) {
  const w = outlineWindow;
  const body = outlineUi.body;
  w.on = true;
  w.top = outlineSpacer();
  w.bottom = outlineSpacer();
  w.from = 0;
  w.to = 0;
  body.append(w.top, w.bottom);
  setOutlineRows(0, Math.min(outlineItems.length, 2 * OUTLINE_WINDOW_MARGIN));
  body.scrollTop = scrollTop;
  followOutlineWindow();
}

function leaveOutlineWindow() {
  const w = outlineWindow;
  w.on = false;
  w.top = null;
  w.bottom = null;
  w.from = 0;
  w.to = 0;
}

function outlineSpacer() {
  const spacer = document.createElement('div');
  spacer.className = 'ol-spacer';
  spacer.setAttribute('aria-hidden', 'true');
  return spacer;
}

// The row of heading `position`, or null when it is not in the DOM; `bringIn` puts it in
// (the caller then scrolls it into view).
function outlineRow(position, bringIn) {
  const w = outlineWindow;
  if (!w.on) return outlineUi.body.children[position] || null;
  if (position < 0 || position >= outlineItems.length) return null;
  if (position < w.from || position >= w.to) {
    if (!bringIn) return null;
    setOutlineRows(Math.max(0, position - OUTLINE_WINDOW_MARGIN), Math.min(outlineItems.length, position + OUTLINE_WINDOW_MARGIN));
  }
  return outlineUi.body.children[position - w.from + 1];
}

// Puts in the rows within the margin of the body's view and takes out the others.
function followOutlineWindow() {
  const w = outlineWindow;
  if (!w.on) return;
  const body = outlineUi.body;
  sizeOutlineSpacers();
  if (!w.rowPx || !body.clientHeight) return; // not laid out: nothing to follow
  // How far the view's top lies below the first row's place.
  const view = body.getBoundingClientRect().top + body.clientTop - w.top.getBoundingClientRect().top;
  const first = Math.floor(Math.max(0, view) / w.rowPx);
  const last = Math.ceil((view + body.clientHeight) / w.rowPx);
  const n = outlineItems.length;
  setOutlineRows(Math.min(n, Math.max(0, first - OUTLINE_WINDOW_MARGIN)), Math.min(n, last + OUTLINE_WINDOW_MARGIN));
}

// Makes [from, to) the rows in the DOM, keeping those already in.
function setOutlineRows(from, to) {
  const w = outlineWindow;
  const body = outlineUi.body;
  if (to <= w.from || from >= w.to) {
    while (w.top.nextSibling !== w.bottom) w.top.nextSibling.remove();
    body.insertBefore(outlineRows(from, to), w.bottom);
  } else {
    for (let k = w.from; k < from; k++) w.top.nextSibling.remove();
    for (let k = to; k < w.to; k++) w.bottom.previousSibling.remove();
    if (from < w.from) w.top.after(outlineRows(from, w.from));
    if (to > w.to) body.insertBefore(outlineRows(w.to, to), w.bottom);
  }
  w.from = from;
  w.to = to;
  sizeOutlineSpacers();
}

function sizeOutlineSpacers() {
  const w = outlineWindow;
  if (!w.rowPx && w.to > w.from) w.rowPx = w.top.nextElementSibling.getBoundingClientRect().height;
  w.top.style.height = `${w.from * w.rowPx}px`;
  w.bottom.style.height = `${(outlineItems.length - w.to) * w.rowPx}px`;
}

function scheduleOutlineWindow() {
  if (!outlineWindow.on || outlineWindow.frame) return;
  outlineWindow.frame = requestAnimationFrame(() => {
    outlineWindow.frame = 0;
    followOutlineWindow();
  });
}

function initOutlineWindow() {
  outlineUi.body.addEventListener('scroll', scheduleOutlineWindow);
  // Shown again, or given another height by the window.
  new ResizeObserver(scheduleOutlineWindow).observe(outlineUi.body);
}
