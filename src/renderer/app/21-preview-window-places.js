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
// outline item, read from the blocks' HTML (a block's headings are read once while it stays;
// those not known yet are parsed together).
const HEADING_TAG = /<h[1-6][ >]/;

function previewWindowHeadings() {
  const known = previewWindow.headings;
  const now = new Map();
  const blocks = previewShown.blocks;
  // The source of the render knows which blocks hold headings (a test of every block took tens of ms).
  const source = previewSource.now;
  const headed = source && source.blocks === blocks ? source.headed : null;
  const withHeadings = [];
  const unknown = [];
  for (let k = 0; k < blocks.length; k++) {
    if (headed ? !headed[k] : !HEADING_TAG.test(blocks.at(k))) continue;
    const html = blocks.at(k);
    withHeadings.push(k);
    const items = known.get(html);
    if (items) now.set(html, items);
    else if (!now.has(html)) {
      now.set(html, null);
      unknown.push(html);
    }
  }
  const parsed = document.createElement('template');
  parsed.innerHTML = unknown.join('\n');
  [...parsed.content.children].forEach((block, i) => now.set(unknown[i], headingsIn(block).map(headingItem)));
  previewWindow.headings = now;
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
