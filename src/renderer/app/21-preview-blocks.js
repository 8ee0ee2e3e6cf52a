// Compact preview blocks: the HTML of a long render's top-level blocks kept as UTF-8 bytes, each
// block read back as text only when it is needed (put into the preview, parsed for find).

// At 10 MB the render is 19 M characters; as one text with CJK in it (two bytes a character)
// that held ~40 MiB of the web process, as UTF-8 about half. Blocks that hold headings stay
// texts: the outline reads them at every render, and an edit above moves their line numbers.
// A list answers `length`, `at(k)`, `slice(from, to)` and `join(separator)` as an array of the
// blocks' texts would, so whatever only reads blocks takes either.
const COMPACT_MAX_CHUNKS = 64; // edits add a chunk each; past this many they are packed into one
const BLOCK_ENCODER = new TextEncoder();
const BLOCK_DECODER = new TextDecoder();

class CompactBlocks {
  // Per block: its text (a block holding headings), or where its bytes are: chunk, from, to.
  constructor(n) {
    this.texts = new Array(n);
    this.chunk = new Int32Array(n);
    this.from = new Int32Array(n);
    this.to = new Int32Array(n);
    this.sizes = new Int32Array(n); // characters
    this.chunks = [];
  }

  get length() {
    return this.sizes.length;
  }

  at(k) {
    const text = this.texts[k];
    if (text !== undefined || k < 0 || k >= this.length) return text;
    return BLOCK_DECODER.decode(this.chunks[this.chunk[k]].subarray(this.from[k], this.to[k]));
  }

  slice(from = 0, to = this.length) {
    const out = [];
    for (let k = Math.max(0, from); k < Math.min(to, this.length); k++) out.push(this.at(k));
    return out;
  }

  join(separator) {
    return this.slice().join(separator);
  }

  sizeAt(k) {
    return this.sizes[k];
  }

  // The block's first tag name, read from its bytes.
  kindAt(k) {
    const text = this.texts[k];
    if (text !== undefined) return blockKind(text);
    const bytes = this.chunks[this.chunk[k]];
    let end = this.from[k] + 1;
    while (end < this.to[k] && bytes[end] > 32 && bytes[end] !== 62) end++;
    return String.fromCharCode(...bytes.subarray(this.from[k] + 1, end));
  }

  // Whether block k of this list and block j of `other` are the same bytes (false: unknown).
  sameBytes(k, other, j) {
    return this.texts[k] === undefined && other.texts[j] === undefined && this.chunks[this.chunk[k]] === other.chunks[other.chunk[j]] &&
      this.from[k] === other.from[j] && this.to[k] === other.to[j];
  }

  // Blocks of `this` [0, from) and [to, length) with `blocks` (texts) between them; in the kept
  // blocks after them those with headings (`headed`) get their line numbers moved by `shift`.
  splice(from, to, blocks, headed, shift) {
    const tail = this.length - to;
    const n = from + blocks.length + tail;
    const out = new CompactBlocks(n);
    out.chunks = this.chunks.slice();
    const at = from + blocks.length;
    for (const name of ['chunk', 'from', 'to', 'sizes']) {
      out[name].set(this[name].subarray(0, from));
      out[name].set(this[name].subarray(to), at);
    }
    out.texts = this.texts.slice(0, from).concat(new Array(blocks.length), this.texts.slice(to));
    out.put(from, blocks, (b) => blocks[b].indexOf(DATA_LINE_ATTR) >= 0);
    if (shift) {
      for (let k = at; k < n; k++) {
        if (!headed[k] || out.texts[k] === undefined) continue;
        out.texts[k] = shiftDataLines(out.texts[k], shift);
        out.sizes[k] = out.texts[k].length;
      }
    }
    if (out.chunks.length > COMPACT_MAX_CHUNKS) out.pack();
    return out;
  }

  // Puts `blocks` (texts) in from block `at` on: those `isHeaded` says hold headings as texts of
  // their own, the rest as bytes in one new chunk.
  put(at, blocks, isHeaded) {
    let bytes = new Uint8Array(0);
    let used = 0;
    const chunk = this.chunks.length;
    for (let b = 0; b < blocks.length; b++) {
      const k = at + b;
      const html = blocks[b];
      this.sizes[k] = html.length;
      if (isHeaded(b)) {
        this.texts[k] = ownText(html);
        this.chunk[k] = -1;
        continue;
      }
      if (bytes.length - used < html.length * 3) {
        const grown = new Uint8Array(Math.max(bytes.length * 1.5, used + html.length * 3, 4096));
        grown.set(bytes.subarray(0, used));
        bytes = grown;
      }
      this.chunk[k] = chunk;
      this.from[k] = used;
      used += BLOCK_ENCODER.encodeInto(html, bytes.subarray(used)).written;
      this.to[k] = used;
    }
    if (used) this.chunks.push(bytes.slice(0, used));
  }

  // The bytes of every block into one chunk (edits leave replaced blocks' bytes behind in theirs).
  pack() {
    let total = 0;
    for (let k = 0; k < this.length; k++) if (this.texts[k] === undefined) total += this.to[k] - this.from[k];
    const bytes = new Uint8Array(total);
    let used = 0;
    for (let k = 0; k < this.length; k++) {
      if (this.texts[k] !== undefined) continue;
      bytes.set(this.chunks[this.chunk[k]].subarray(this.from[k], this.to[k]), used);
      this.chunk[k] = 0;
      this.from[k] = used;
      used += this.to[k] - this.from[k];
      this.to[k] = used;
    }
    this.chunks = [bytes];
  }
}

// A text of its own: a block cut from a render's joined text keeps all of that text alive.
function ownText(text) {
  return BLOCK_DECODER.decode(BLOCK_ENCODER.encode(text));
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
  const blocks = new CompactBlocks(source.blocks.length);
  blocks.put(0, source.blocks, (b) => source.headed[b] === 1);
  return { ...source, blocks };
}

// Once a long render is shown, its source and the preview's blocks become compact in a task of
// their own (~50 ms at 10 MB). Not while a render is under way: it compares the preview with the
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
    previewShown.blocks = compact.blocks;
    previewSource.now = compact;
  }, delay);
}
