// Preview fill: a long preview goes in by parts, the first screens at once and the rest in short tasks.

// Every window shares one web process, so one task that builds and lays out a whole long
// preview freezes them all. Appended at the end, each part costs only its own parsing and
// layout. The renderer's top-level blocks are complete elements joined by line breaks, so
// parsing them part by part and appending the parts in order gives exactly the DOM that
// assigning the whole HTML gives.
// (Letting off-screen blocks skip layout with `content-visibility: auto` was measured here
// and dropped: with thousands of blocks WebKitGTK then took seconds for every later layout
// of the preview, ten times the cost without it.)
const FILL_FROM_CHARS = 200000; // shorter previews go in at once
const FILL_FIRST_CHARS = 60000; // about the first few screens
const FILL_SLICE_CHARS = 30000; // parsed as one piece
const FILL_TASK_MS = 8; // work per task before the window gets its turn again

const previewFill = { blocks: null, next: 0, timer: 0, waiters: [] };

// While start-up shows a launch file's first screen, a preview longer than a screen goes in by
// parts too, and its first part is a screen.
function previewFillFrom() {
  return firstScreenHeld() ? firstScreenPreviewChars() : FILL_FROM_CHARS;
}

function previewFillFirst() {
  return firstScreenHeld() ? firstScreenPreviewChars() : FILL_FIRST_CHARS;
}

// Resolves once the preview holds every block of the last render (of a loaded text, the whole),
// and the outline its headings.
function previewSettled() {
  if (!previewFill.blocks && !previewSource.loading && !headingsBeingRead()) return Promise.resolve();
  return new Promise((resolve) => previewFill.waiters.push(resolve));
}

// Those waiting for the preview are let go once it has everything in.
function settlePreview() {
  if (previewFill.blocks || previewSource.loading || headingsBeingRead()) return;
  const waiters = previewFill.waiters.splice(0);
  for (const resolve of waiters) resolve();
}

function blocksLength(blocks, from, to) {
  let n = 0;
  for (let k = from; k < to; k++) n += blockSize(blocks, k);
  return n;
}

// Stops a fill under way; the preview keeps the blocks already in, and `previewShown.blocks` lists them.
function stopPreviewFill() {
  if (!previewFill.blocks) return;
  clearTimeout(previewFill.timer);
  previewFill.blocks = null;
  previewFill.timer = 0;
}

// The preview shows exactly `blocks[0..from)`; the first screens follow at once and the rest
// by parts, after which what reads the preview catches up (`previewFilled`). The render that
// started it has already read the first part.
function fillPreviewFrom(blocks, from) {
  stopPreviewFill();
  previewShown.blocks = blocks.slice(0, from);
  previewFill.blocks = blocks;
  previewFill.next = from;
  appendPreviewParts(previewFillFirst(), Infinity);
  if (previewFill.next >= blocks.length) {
    finishPreviewFill();
  } else if (firstScreenHeld()) {
    // The editor takes over from its stand-in and is painted first: a part laid out before that
    // would hold it back.
    firstScreenReleased().then(() => requestAnimationFrame(() => {
      if (previewFill.blocks === blocks && !previewFill.timer) previewFill.timer = setTimeout(continuePreviewFill, 0);
    }));
  } else {
    previewFill.timer = setTimeout(continuePreviewFill, 0);
  }
}

function continuePreviewFill() {
  previewFill.timer = 0;
  if (!previewFill.blocks) return;
  appendPreviewParts(Infinity, performance.now() + FILL_TASK_MS);
  if (previewFill.next < previewFill.blocks.length) {
    previewFill.timer = setTimeout(continuePreviewFill, 0);
    return;
  }
  finishPreviewFill();
  previewFilled();
}

// Appends parts until `chars` characters of HTML went in or the time is up.
function appendPreviewParts(chars, deadline) {
  const blocks = previewFill.blocks;
  let left = chars;
  while (previewFill.next < blocks.length && left > 0 && performance.now() < deadline) {
    const from = previewFill.next;
    let to = from;
    let size = 0;
    while (to < blocks.length && size < Math.min(FILL_SLICE_CHARS, left)) size += blocks[to++].length;
    previewEl.appendChild(previewFragment((from > 0 ? '\n' : '') + blocks.slice(from, to).join('\n')));
    for (let k = from; k < to; k++) previewShown.blocks.push(blocks[k]);
    previewFill.next = to;
    left -= size;
  }
  previewShown.edges = previewShown.blocks.length ? [previewEl.firstElementChild, previewEl.lastElementChild] : null;
}

function finishPreviewFill() {
  previewFill.blocks = null;
  settlePreview();
}

// The whole preview is in: what reads its headings and text catches up.
function previewFilled() {
  followEditorAfterGrowth();
  updateOutline();
  if (findQueryActive()) highlightPreview();
}
