// Places in a windowed preview: jumps, the place of the view (kept by tabs), and the outline's headings read from the blocks' HTML.

// Scrolls the preview to `top` for a jump the page makes: smoothly, except in a windowed preview,
// where the blocks coming in on the way would keep moving the target. `placed`: the editor does
// not follow.
function scrollPreviewTo(box, top, placed) {
  if (previewWindow.on) {
    box.scrollTop = Math.max(0, top);
    if (placed) notePlacedScroll(box, box.scrollTop, false);
    followPreviewWindow();
    return;
  }
  box.scrollTo({ top: Math.max(0, top), behavior: 'smooth' });
  if (placed) notePlacedScroll(box, top, true);
}

// Where the view of a windowed preview is, as the block at its top and how far down in it, which
// holds when the preview is built again with other estimates; null otherwise.
function previewPlace() {
  const box = previewScrollBox();
  if (!previewWindow.on || !previewEl.children.length || !box.clientHeight) return null;
  const top = box.getBoundingClientRect().top;
  const k = Math.min(previewEl.children.length - 1, blockReaching(top));
  return { k, offset: top - blockTop(k) };
}

// Puts the preview back where `previewPlace` found it, or at `scrollTop` when it has no place.
function restorePreviewScroll(scrollTop, place) {
  const box = previewScrollBox();
  if (!place || !previewWindow.on || place.k >= previewEl.children.length) {
    box.scrollTop = scrollTop;
    return;
  }
  const block = bringPreviewBlockIn(place.k);
  box.scrollTop += block.getBoundingClientRect().top - box.getBoundingClientRect().top + place.offset;
  followPreviewWindow();
  notePlacedScroll(box, box.scrollTop, false);
}

// Every heading of the blocks, in order, as { k, n, item }: the n-th heading of block k and its
// outline item. Read once from the blocks' HTML; after an edit only the blocks the render made
// again are read, and the places after them move along (reading every block of ten megabytes took
// tens of ms per edit).
// Blocks with headings that an edit brings, when they are many, are parsed a run at a time in
// tasks of their own (closing a fence at the top of ten megabytes brings 10,000 back: ~70 ms at
// once); meanwhile the outline stays as it was, and then it is made again from what they held.
const HEADING_TAG = /<h[1-6][ >]/;
const windowHeadings = {
  blocks: null, // the blocks the places were read from
  places: [],
  readAtOnce: 1000, // more blocks of unread HTML than this are parsed by runs
  // The HTML waiting to be parsed, and the items of what was (HTML to items), until the outline
  // has been made from them.
  unread: [],
  read: new Map(),
  timer: 0,
};
const HEADING_READ_MS = 8;

function previewWindowHeadings() {
  const blocks = previewShown.blocks;
  const changes = previewShown.changes;
  previewShown.changes = [];
  const w = windowHeadings;
  let places = w.places;
  if (w.blocks !== blocks) {
    let at = w.blocks;
    for (const { change, after } of changes) {
      if (places && at && change.before === at) {
        places = movedPlaces(places, change, after);
        at = after;
      }
    }
    if (places && at !== blocks) places = readPlaces(blocks, 0, blocks.length, knownHeadings());
    if (!places) {
      // The outline stays as it was until the headings are read: the changes are read again then.
      previewShown.changes = changes;
      return w.places;
    }
  }
  w.blocks = blocks;
  w.places = places;
  stopReadingHeadings();
  return places;
}

function forgetWindowHeadings() {
  windowHeadings.blocks = null;
  windowHeadings.places = [];
  previewShown.changes = [];
  stopReadingHeadings();
}

function headingsBeingRead() {
  return Boolean(windowHeadings.timer);
}

function stopReadingHeadings() {
  const w = windowHeadings;
  clearTimeout(w.timer);
  w.timer = 0;
  w.unread = [];
  w.read = new Map();
}

// Parses `unread` (HTML of blocks) a run at a time, then makes the outline again.
function readHeadingsLater(unread) {
  const w = windowHeadings;
  clearTimeout(w.timer);
  w.unread = unread;
  const step = () => {
    const until = performance.now() + HEADING_READ_MS;
    while (w.unread.length && performance.now() < until) {
      const run = w.unread.splice(0, 100);
      parseHeadings(run).forEach((items, i) => w.read.set(run[i], items));
    }
    if (w.unread.length) {
      w.timer = setTimeout(step, 0);
      return;
    }
    w.timer = 0;
    updateOutline();
    settlePreview();
  };
  w.timer = setTimeout(step, 0);
}

// The outline items of each of `htmls` (blocks' HTML), parsed together.
function parseHeadings(htmls) {
  const parsed = document.createElement('template');
  parsed.innerHTML = htmls.join('\n');
  return [...parsed.content.children].map((block) => headingsIn(block).map(headingItem));
}

// The places of the blocks before `change` (21-preview-source.js) made those of the blocks `after`
// it; null while the new blocks' headings are read later.
function movedPlaces(places, change, after) {
  const { from, oldTo, newTo, shift } = change;
  const lo = lastAtOrBelow(places, from - 1, 'k') + 1;
  const hi = lastAtOrBelow(places, oldTo - 1, 'k') + 1;
  const fresh = readPlaces(after, from, newTo, new Map(), { later: true });
  if (!fresh) return null;
  const moved = new Array(places.length - hi);
  const by = newTo - oldTo;
  for (let i = hi; i < places.length; i++) {
    const { k, n, item } = places[i];
    moved[i - hi] = { k: k + by, n, item: shift ? { ...item, line: item.line + shift } : item };
  }
  return places.slice(0, lo).concat(fresh, moved);
}

// The outline items of each block's HTML that the places last read hold.
function knownHeadings() {
  const known = new Map();
  const { blocks, places } = windowHeadings;
  for (const { k, item } of places) {
    const html = blocks.at(k);
    const items = known.get(html);
    if (items) items.push(item);
    else known.set(html, [item]);
  }
  return known;
}

// The places of blocks [from, to); `known` gives the items of HTML read before, the rest is parsed
// together, or with `later` when that is much, later by runs (null then). `given`: which blocks
// hold headings, when the caller knows.
function readPlaces(blocks, from, to, known, { later = false, given = null } = {}) {
  // The source of the render knows which blocks hold headings (a test of every block took tens of ms).
  const source = previewSource.now;
  const headed = given || (source && source.blocks === blocks ? source.headed : null);
  const now = new Map();
  const withHeadings = [];
  const unknown = [];
  for (let k = from; k < to; k++) {
    if (headed ? !headed[k] : !HEADING_TAG.test(blocks.at(k))) continue;
    const html = blocks.at(k);
    withHeadings.push(k);
    if (now.has(html)) continue;
    const items = known.get(html) || windowHeadings.read.get(html);
    now.set(html, items || null);
    if (!items) unknown.push(html);
  }
  if (later && unknown.length > windowHeadings.readAtOnce) {
    readHeadingsLater(unknown);
    return null;
  }
  parseHeadings(unknown).forEach((items, i) => now.set(unknown[i], items));
  const places = [];
  for (const k of withHeadings) now.get(blocks.at(k)).forEach((item, n) => places.push({ k, n, item }));
  return places;
}

// The element of a heading place, its block brought in.
function windowedHeading(place) {
  if (!place || place.k >= previewEl.children.length) return null;
  return windowedHeadingIn(bringPreviewBlockIn(place.k), place.n);
}

// The last heading place at or above the line `y` (0 when none is).
function windowedActiveHeading(places, y) {
  const kids = previewEl.children;
  const at = Math.min(kids.length - 1, blockReaching(y));
  let i = lastAtOrBelow(places, at, 'k');
  for (; i > 0; i--) {
    const place = places[i];
    if (place.k < at) break;
    const heading = previewWindow.real[place.k] && windowedHeadingIn(kids[place.k], place.n);
    if ((heading ? heading.getBoundingClientRect().top : blockTop(place.k)) <= y) break;
  }
  return Math.max(0, i);
}

function windowedHeadingIn(block, n) {
  return headingsIn(block)[n] || null;
}

// A top-level block's headings: itself, or those inside it (a list or a quote can hold some).
function headingsIn(block) {
  const inside = [...block.querySelectorAll(HEADING_SELECTOR)];
  return block.matches(HEADING_SELECTOR) ? [block, ...inside] : inside;
}
