// Preview growth: while a long text's first render runs in slices after its first screens, each slice puts its blocks' placeholders into the preview and reads their headings, so that the windowed preview it ends in is only taken over.

// At the end of opening ten megabytes, putting 56,000 placeholders in at once and laying them out
// took one task of 250 to 300 ms, and reading the outline's ten thousand headings another of
// ~100 ms, while every window waited. Once the render is long enough to be windowed, each slice
// appends the placeholders of its blocks after the first screens (hidden until the preview is
// windowed, 21-preview-window.js) and reads their headings; the last one takes the preview over as
// it stands. Anything else that changed the preview meanwhile leaves it to be built whole, as before.
const previewGrowth = {
  job: null, // the load's render
  shown: null, // the blocks of its first screens, which the preview shows
  head: null, // the preview's first element then
  stubs: 0, // placeholders appended after them
  places: [], // the headings of blocks [0, read), as the outline takes them (`readPlaces`)
  read: 0,
};

// The preview shows the first screens of a loaded text, `shown`: blocks [0, shown.length) of `job`.
function startPreviewGrowth(job, shown) {
  Object.assign(previewGrowth, { job, shown, head: previewEl.firstElementChild, stubs: 0, places: [], read: 0 });
}

function stopPreviewGrowth() {
  Object.assign(previewGrowth, { job: null, shown: null, head: null, stubs: 0, places: [], read: 0 });
}

// Whether the preview still holds the first screens and the placeholders appended since.
function previewGrowthIntact(job) {
  const g = previewGrowth;
  return g.job === job && previewShown.blocks === g.shown && !previewWindowed() &&
    previewEl.firstElementChild === g.head && previewEl.childElementCount === g.shown.length + g.stubs;
}

// After a slice of the load's render: once its HTML is long enough to be windowed, the blocks
// rendered since get their placeholders and their headings are read.
function growLoadedPreview(job) {
  const g = previewGrowth;
  if (job.htmlLength <= WINDOW_FROM_CHARS || !previewGrowthIntact(job)) return;
  const from = g.shown.length + g.stubs;
  const to = job.blocks.length;
  if (to > from) {
    const stubs = stubsFragment(from, to);
    if (from > 0 && g.stubs === 0) stubs.prepend('\n');
    previewEl.appendChild(stubs);
    g.stubs += to - from;
  }
  for (const place of readPlaces(job.blocks, g.read, to, new Map(), { given: job.headed })) g.places.push(place);
  g.read = to;
}

// The load's render is done: a preview grown for it turns windowed as it stands, with the outline's
// headings read. Answers whether it did; if not, the render's blocks go in as any render's.
function takeGrownPreview(job) {
  const source = job.source;
  const grown = previewGrowth.stubs > 0 && previewGrowthIntact(job) && source.htmlLength > WINDOW_FROM_CHARS;
  if (grown) growLoadedPreview(job);
  const { shown, stubs, places } = previewGrowth;
  stopPreviewGrowth();
  if (!grown || shown.length + stubs !== source.blocks.length) return false;
  stopPreviewFill();
  leaveWindowedPreview();
  windowPreviewAsIs(source.blocks, shown.length);
  windowHeadings.blocks = source.blocks;
  windowHeadings.places = places;
  previewShown.changes = [];
  return true;
}
