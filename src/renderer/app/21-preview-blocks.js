// Compact preview blocks: a long render's top-level blocks kept without their HTML, each rendered
// again from the text when it is needed (put into the preview, parsed for find).

// At 10 MB the render is 19 M characters; as one text with CJK in it (two bytes a character)
// that held ~40 MiB of the web process, as UTF-8 bytes still ~20 MiB. A block's HTML depends only
// on the lines from its first line to the line after the next block's first line (what lets an
// edit render only the blocks around it, 21-preview-source.js), so rendering those lines again
// gives it exactly, at ~10 µs a block. Blocks that hold headings stay texts (the outline reads
// them at every render, and an edit above moves their line numbers), and so do very long ones.
// A list answers `length`, `at(k)`, `slice(from, to)` and `join(separator)` as an array of the
// blocks' texts would, so whatever only reads blocks takes either.
const COMPACT_KEEP_CHARS = 65536; // a block this long stays a text
const BLOCK_KINDS = ['']; // first tag names, by the code a list keeps per block
const BLOCK_KIND_CODES = new Map([['', 0]]);

class CompactBlocks {
  // The text, its blocks' first lines and where those start, as the source keeps them.
  constructor(n, text, starts, offsets) {
    this.texts = new Array(n); // of blocks holding headings, and very long ones
    this.sizes = new Int32Array(n); // characters of each block's HTML
    this.kinds = new Uint8Array(n);
    this.text = text;
    this.starts = starts;
    this.offsets = offsets;
  }

  get length() {
    return this.sizes.length;
  }

  at(k) {
    const html = this.texts[k];
    if (html !== undefined || k < 0 || k >= this.length) return html;
    return this.render(k, k + 1)[0];
  }

  // Blocks [from, to) rendered again in one run: from the first one's line to the line after the
  // next block's first line.
  render(from, to) {
    const { text, offsets, starts } = this;
    let end = text.length;
    if (to < this.length) {
      const next = text.indexOf('\n', offsets[to]);
      const after = next < 0 ? -1 : text.indexOf('\n', next + 1);
      if (after >= 0) end = after;
    }
    const stop = to < this.length ? starts[to] - starts[from] : Infinity;
    return MD.renderBlocks(text.slice(offsets[from], end).split('\n'), starts[from], (i) => i >= stop).blocks;
  }

  slice(from = 0, to = this.length) {
    const lo = Math.max(0, from);
    const hi = Math.min(to, this.length);
    if (hi - lo < 2) return hi > lo ? [this.at(lo)] : [];
    // Very long blocks kept as texts are not rendered again.
    const out = [];
    for (let k = lo; k < hi;) {
      let end = k;
      while (end < hi && this.sizes[end] <= COMPACT_KEEP_CHARS) end++;
      if (end > k) for (const html of this.render(k, end)) out.push(html);
      if (end < hi) out.push(this.texts[end]);
      k = end + 1;
    }
    return out;
  }

  join(separator) {
    return this.slice().join(separator);
  }

  sizeAt(k) {
    return this.sizes[k];
  }

  kindAt(k) {
    return BLOCK_KINDS[this.kinds[k]];
  }

  heldAsText(k) {
    return this.texts[k] !== undefined;
  }

  // The characters of the blocks from k on.
  sizesFrom(k) {
    let n = 0;
    for (let j = k; j < this.length; j++) n += this.sizes[j];
    return n;
  }

  // Blocks of `this` [0, from) and [to, length) with the blocks `notes` took down between them, of
  // the new `text`; `headed` tells of every block whether it holds headings, and in the kept
  // blocks after the new ones those with headings get their line numbers moved by `shift`.
  splice(from, to, notes, headed, shift, text, starts, offsets) {
    const tail = this.length - to;
    const added = notes.sizes.length;
    const n = from + added + tail;
    const out = new CompactBlocks(n, text, starts, offsets);
    const at = from + added;
    for (const name of ['sizes', 'kinds']) {
      out[name].set(this[name].subarray(0, from));
      out[name].set(notes[name], from);
      out[name].set(this[name].subarray(to), at);
    }
    out.texts = this.texts.slice(0, from).concat(notes.texts, this.texts.slice(to));
    if (shift) {
      for (let k = at; k < n; k++) {
        if (!headed[k] || out.texts[k] === undefined) continue;
        out.texts[k] = shiftDataLines(out.texts[k], shift);
        out.sizes[k] = out.texts[k].length;
      }
    }
    return out;
  }

  // Notes `blocks` (texts) from block `at` on; `isHeaded(b)` tells whether block b holds headings.
  put(at, blocks, isHeaded) {
    for (let b = 0; b < blocks.length; b++) {
      const html = blocks[b];
      this.sizes[at + b] = html.length;
      this.kinds[at + b] = blockKindCode(blockKind(html));
      this.texts[at + b] = keptBlockText(html, isHeaded(b), false);
    }
  }
}

// What a compact list keeps of new blocks, taken down one by one as a render makes them (an edit
// closing a fence at the top of ten megabytes brings back 56,000 blocks: noted all at once in the
// render's last slice, they took ~50 ms).
class CompactNotes {
  constructor() {
    this.sizes = [];
    this.kinds = [];
    this.texts = [];
  }

  // `own`: `html` is a text of its own, not cut from a longer one.
  add(html, headed, own) {
    this.sizes.push(html.length);
    this.kinds.push(blockKindCode(blockKind(html)));
    this.texts.push(keptBlockText(html, headed, own));
  }
}

// The text a compact list keeps of a block, or undefined: that of blocks holding headings and of
// very long ones (a code block of megabytes would take a second to render again), as a copy of its
// own unless it is one already (copying the twenty megabytes of a fence left open took ~110 ms).
function keptBlockText(html, headed, own) {
  if (!headed && html.length <= COMPACT_KEEP_CHARS) return undefined;
  return own ? html : ownText(html);
}

// A block's first tag name. (A scan: the engine keeps the text of its last regular-expression
// match, which for a block cut from a long render's joined text keeps all of that text alive.)
function blockKind(html) {
  let end = 1;
  while (end < html.length && html.charCodeAt(end) > 32 && html.charCodeAt(end) !== 62) end++;
  return html.slice(1, end);
}

function blockKindCode(name) {
  let code = BLOCK_KIND_CODES.get(name);
  if (code === undefined) {
    // The renderer has a dozen kinds of block; anything past 255 counts as unknown.
    code = BLOCK_KINDS.length < 256 ? BLOCK_KINDS.push(ownText(name)) - 1 : 0;
    BLOCK_KIND_CODES.set(BLOCK_KINDS[code], code);
  }
  return code;
}

const BLOCK_ENCODER = new TextEncoder();
const BLOCK_DECODER = new TextDecoder();

// A text of its own: a block cut from a render's joined text keeps all of that text alive.
function ownText(text) {
  return BLOCK_DECODER.decode(BLOCK_ENCODER.encode(text));
}

// A long first render's blocks from `from` on (all before it noted so already), noted as a
// compact list will keep them: the size and kind of each, and the text of those holding headings
// and of very long ones, which stay in `job.blocks`; the others' HTML is let go (null there).
function noteCompactBlocks(job, from) {
  if (!job.compact) job.compact = new CompactNotes();
  for (let k = from; k < job.blocks.length; k++) {
    job.compact.add(job.blocks[k], job.headed[k] === 1, false);
    job.blocks[k] = job.compact.texts[k] === undefined ? null : job.compact.texts[k];
  }
}

// The compact list of the `n` blocks `notes` took down.
function compactBlocksOf(notes, n, text, starts, offsets) {
  const blocks = new CompactBlocks(n, text, starts, offsets);
  blocks.sizes.set(notes.sizes);
  blocks.kinds.set(notes.kinds);
  notes.texts.forEach((html, k) => { if (html !== undefined) blocks.texts[k] = html; });
  return blocks;
}

function isCompactBlocks(blocks) {
  return blocks instanceof CompactBlocks;
}

// The length of block k's HTML and its first tag name, from either kind of list.
function blockSize(blocks, k) {
  return isCompactBlocks(blocks) ? blocks.sizeAt(k) : blocks[k].length;
}

function blockKindAt(blocks, k) {
  return isCompactBlocks(blocks) ? blocks.kindAt(k) : blockKind(blocks[k]);
}

// The source with its blocks as a compact list; only a render long enough for the windowed
// preview, which puts blocks in one by one (a shorter preview is put in whole at every change).
function compactSource(source) {
  if (isCompactBlocks(source.blocks) || source.htmlLength <= WINDOW_FROM_CHARS) return source;
  const blocks = new CompactBlocks(source.blocks.length, source.text, source.starts, source.offsets);
  blocks.put(0, source.blocks, (b) => source.headed[b] === 1);
  return { ...source, blocks };
}

// Once a long render is shown, its source and the preview's blocks become compact in a task of
// their own (~30 ms at 10 MB). Not while a render is under way: it compares the preview with the
// blocks it started from.
const COMPACT_RETRY_MS = 200;
let compactTimer = 0;

function compactPreviewSourceSoon(delay = 0) {
  clearTimeout(compactTimer);
  compactTimer = setTimeout(() => {
    compactTimer = 0;
    const source = previewSource.now;
    if (!source || previewShown.blocks !== source.blocks) return;
    if (renderTimer || renderFrame || previewSource.loading) {
      compactPreviewSourceSoon(COMPACT_RETRY_MS);
      return;
    }
    const compact = compactSource(source);
    if (compact === source) return;
    previewShown.blocks = compact.blocks;
    previewSource.now = compact;
    // The outline's heading places hold for the same blocks; read from the old list, they would
    // keep it (and with it the render's whole joined text) alive.
    if (windowHeadings.blocks === source.blocks) {
      windowHeadings.blocks = compact.blocks;
      previewShown.changes = [];
    }
    // The engine keeps the text its last regular expression matched: if that was a block of the
    // old list (an edit compares blocks by expression), the whole old render would stay.
    /^/.exec('');
  }, delay);
}
