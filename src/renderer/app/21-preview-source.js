// Preview source: the last rendered text kept as its top-level blocks, and an edited text rendered
// again only from the block before the change to the first block after it that stays the same.

// Rendering ten megabytes takes most of a second, and a keystroke changes a block or two. The
// renderer's blocks from a line on depend only on the lines from there (MD.renderBlocks), and a
// block reads at most one line past the next block's first line. So the blocks whose reads end
// before the first changed line stay as they are, and once the new text's run of blocks reaches a
// line after the change where the old text also had a block start, every block from there on is the
// old one with its heading line numbers moved. Nothing else reaches across blocks in this dialect
// (links carry their address; there are no definitions elsewhere in the text), so the joined blocks
// are exactly `MD.render` of the whole text.

const SOURCE_SPLIT_CHARS = 65536; // text split into lines ahead of the run at first; it doubles when short
const FLAT_GROUP_CHARS = 262144; // a first render's blocks made parts of one flat text this many characters at a time
const DATA_LINE_ATTR = ' data-line="';

// A source: { text (line breaks as LF), starts (each block's first line), offsets (where that line
// starts in the text), blocks (each block's HTML; for a long render, once shown, a compact list
// that renders blocks again when read: 21-preview-blocks.js), headed (1 for a block holding
// headings: those carry line numbers), htmlLength (of the blocks joined by LF), words }.

function sourceText(text) {
  const value = text === undefined || text === null ? '' : String(text);
  return value.indexOf('\r') < 0 ? value : value.replace(/\r\n?/g, '\n');
}

function countBreaks(text, from, to) {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0 && i < to; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

// The heading line numbers of a block moved by `shift` lines (a scan by hand: a replace with a
// function per match cost tens of ms over the ten thousand headings of ten megabytes).
function shiftDataLines(html, shift) {
  let at = shift ? html.indexOf(DATA_LINE_ATTR) : -1;
  if (at < 0) return html;
  let out = '';
  let last = 0;
  for (; at >= 0; at = html.indexOf(DATA_LINE_ATTR, last)) {
    const digits = at + DATA_LINE_ATTR.length;
    const end = html.indexOf('"', digits);
    out += html.slice(last, digits) + (Number(html.slice(digits, end)) + shift);
    last = end;
  }
  return out + html.slice(last);
}

// The work of rendering `text` after `prev` (null: nothing rendered yet), to be run in one go or in
// slices (`runSourceUpdate`). When done, `job.source` is the new source and `job.change` says which
// blocks changed (null: unknown, to be compared): of the old blocks `before`, the new
// [from, newTo) stand where [from, oldTo) stood, and every block after them is the old one with
// its heading lines moved by `shift`.
function startSourceUpdate(prev, rawText, splitChars = SOURCE_SPLIT_CHARS) {
  const text = sourceText(rawText);
  const job = { prev, text, done: false, source: null, change: null, words: 0 };
  if (prev && prev.text === text) {
    job.done = true;
    job.source = prev;
    return job;
  }
  const old = prev ? prev.text : '';
  const { head, tail } = prev ? commonEnds(old, text) : { head: 0, tail: 0 };
  const grow = text.length - old.length;
  // The first changed line, and the first line of the new text after the change (`safe`): from
  // there on the lines of both texts are the same, `shift` lines apart.
  const k0 = prev ? lastAtOrBelow(prev.offsets, head) : -1;
  const changedLine = k0 < 0 ? countBreaks(old, 0, head) : prev.starts[k0] + countBreaks(old, prev.offsets[k0], head);
  const breakAfter = text.indexOf('\n', text.length - tail);
  const safeEnd = breakAfter < 0 ? text.length : breakAfter;
  // (A first render has no lines after a change: counting all its line breaks took ~10 ms at 10 MB.)
  job.shift = prev ? countBreaks(text, head, text.length - tail) - countBreaks(old, head, old.length - tail) : 0;
  job.safe = breakAfter < 0 ? Infinity : changedLine + countBreaks(text, head, breakAfter + 1);
  // Blocks before the last one starting two lines or more above the change read none of it.
  const from = prev ? lastAtOrBelow(prev.starts, changedLine - 2) : -1;
  const lineStart = head === 0 ? 0 : old.lastIndexOf('\n', head - 1) + 1;
  job.from = Math.max(0, from);
  job.line = from < 0 ? 0 : prev.starts[from];
  job.offset = from < 0 ? 0 : prev.offsets[from];
  job.blocks = [];
  job.starts = [];
  job.offsets = [];
  // Per new block, looked at as it comes (a look at all of them at the end took 170 ms at 10 MB).
  job.headed = [];
  // What a compact list (21-preview-blocks.js) keeps of them, taken down as they come too.
  job.notes = prev && isCompactBlocks(prev.blocks) ? new CompactNotes() : null;
  job.htmlLength = 0; // of the new blocks, a line break after each
  job.flat = 0; // a first render's blocks before this one are parts of flat texts, or noted compact (`flattenBlocks`)
  job.compact = null;
  job.flatLength = 0; // the HTML length those blocks make
  job.fence = null; // a fence left open past the lines split ahead, put together in parts
  job.partChars = splitChars;
  // A first render goes a split at a time (splitting the whole of ten megabytes ahead of every
  // slice would cost more than rendering them).
  job.split = prev ? Math.max(splitChars, 2 * (safeEnd - job.offset)) : splitChars;
  // Words: the changed lines counted again (a line break ends every word); in a first render, the
  // lines each slice went past.
  const oldEnd = breakAfter < 0 ? old.length : breakAfter - grow;
  job.words = prev
    ? prev.words - MD.stats(old.slice(lineStart, oldEnd)).words + MD.stats(text.slice(lineStart, safeEnd)).words
    : 0;
  return job;
}

// Renders blocks of the job until it is done or `more()` says to stop; returns whether it is done.
function runSourceUpdate(job, more) {
  while (!job.done) {
    if (more && !more()) return false;
    if (job.fence) runFenceSlice(job);
    else runSourceSlice(job, more);
  }
  return true;
}

// One run of the renderer over the lines split ahead from where the job stands.
function runSourceSlice(job, more) {
  const { text, prev } = job;
  const cut = text.indexOf('\n', job.offset + job.split);
  const atEnd = cut < 0;
  const lines = text.slice(job.offset, atEnd ? text.length : cut).split('\n');
  let first = 0;
  while (first < lines.length && lines[first].trim() === '') first++;
  if (openLongFence(job, lines, first)) return;
  let sync = -1;
  let stop = -1; // the line (in `lines`) the run stopped before
  let paused = false;
  let fenced = false;
  const run = MD.renderBlocks(lines, job.line, (i) => {
    // Past the lines split ahead, the blocks before might have read lines that are not there.
    if (!atEnd && i + 1 >= lines.length) {
      stop = i;
      return true;
    }
    const line = job.line + i;
    if (prev && line >= job.safe) {
      const k = lastAtOrBelow(prev.starts, line - job.shift);
      if (k >= 0 && prev.starts[k] === line - job.shift) {
        sync = k;
        return true;
      }
    }
    if (longFenceAt(lines, i, job.partChars)) {
      stop = i;
      fenced = true;
      return true;
    }
    if (more && !more()) {
      stop = i;
      paused = true;
      return true;
    }
    return false;
  });
  const count = run.blocks.length;
  // A block counts only when the line after the next block's first line was there to read.
  let kept = count;
  if (!atEnd && sync < 0 && !paused) {
    kept = 0;
    while (kept < count && (kept + 1 < count ? run.starts[kept + 1] - job.line : stop < 0 ? Infinity : stop) + 1 < lines.length) kept++;
  }
  let offset = job.offset;
  let line = job.line;
  const advance = (to) => {
    for (; line < to; line++) offset += lines[line - job.line].length + 1;
  };
  for (let b = 0; b < kept; b++) {
    advance(run.starts[b]);
    addSourceBlock(job, run.blocks[b], run.blocks[b].indexOf(DATA_LINE_ATTR) >= 0);
    job.starts.push(run.starts[b]);
    job.offsets.push(offset);
  }
  flattenBlocks(job, false);
  if (sync >= 0 || (atEnd && !paused && !fenced)) {
    if (!prev) job.words += MD.stats(text.slice(job.offset)).words;
    finishSourceUpdate(job, sync >= 0 ? sync : prev ? prev.blocks.length : 0);
    return;
  }
  // Paused, or short of lines: the job goes on from the first block not kept.
  if (kept === 0 && !paused) job.split *= 2;
  advance(kept < count ? run.starts[kept] : paused ? job.line + stop : run.end);
  if (!prev) job.words += MD.stats(text.slice(job.offset, offset)).words;
  job.line = line;
  job.offset = offset;
  if (fenced && kept === count) startLongFence(job, lines[stop]);
}

// Whether `lines[i]` opens a fence whose content goes on past `chars` characters or past the lines.
function longFenceAt(lines, i, chars) {
  const parts = i < lines.length ? MD.fenceParts(lines[i]) : null;
  if (!parts) return false;
  for (let j = i + 1, n = 0; j < lines.length && n <= chars; n += lines[j++].length + 1) {
    if (parts.closes(lines[j])) return false;
  }
  return true;
}

// A long fence at `lines[i]` (the job's next block; `lines` split from where the job stands) may
// hold the rest of a long document, too much for one slice (a fence opened near the top and never
// closed): its content is escaped a part at a time (`runFenceSlice`) and the job goes on after it.
function openLongFence(job, lines, i) {
  if (!longFenceAt(lines, i, job.partChars)) return false;
  let offset = job.offset;
  for (let k = 0; k < i; k++) offset += lines[k].length + 1;
  if (!job.prev) job.words += MD.stats(job.text.slice(job.offset, offset)).words;
  job.line += i;
  job.offset = offset;
  startLongFence(job, lines[i]);
  return true;
}

// The job stands at the fence's line `line`.
function startLongFence(job, line) {
  job.fence = { parts: MD.fenceParts(line), pieces: [], lines: 0, at: job.offset + line.length + 1, counted: job.offset };
}

// Reads the open fence's content a part of the text at a time, up to its closing line or the end.
function runFenceSlice(job) {
  const { text, fence } = job;
  const from = fence.at; // the first content line not read yet (past the end: none is left)
  const cut = from > text.length ? -1 : text.indexOf('\n', from + job.partChars);
  const end = cut < 0 ? text.length : cut;
  const lines = from > text.length ? [] : text.slice(from, end).split('\n');
  let j = 0;
  let at = from; // where line j starts
  while (j < lines.length && !fence.parts.closes(lines[j])) at += lines[j++].length + 1;
  if (j > 0) fence.pieces.push(MD.escapeHtml(text.slice(from, at - 1)));
  fence.lines += j;
  const closed = j < lines.length;
  const next = closed ? at + lines[j].length + 1 : end + 1;
  if (!job.prev) job.words += MD.stats(text.slice(fence.counted, Math.min(next, text.length))).words;
  fence.counted = next;
  if (!closed && cut >= 0) {
    fence.at = next;
    return;
  }
  addSourceBlock(job, fenceHtml(fence), false, true);
  job.starts.push(job.line);
  job.offsets.push(job.offset);
  job.fence = null;
  if (!closed) {
    finishSourceUpdate(job, job.prev ? job.prev.blocks.length : 0);
    return;
  }
  job.line += fence.lines + 2;
  job.offset = next;
  // The lines split ahead were to reach past the change, which the fence held.
  job.split = job.partChars;
}

// The long fence's block: its pieces joined with the head and tail in one copy (a second copy of
// twenty megabytes took ~20 ms), a text of its own.
function fenceHtml({ parts, pieces }) {
  if (!pieces.length) return parts.head + parts.tail;
  pieces[0] = parts.head + pieces[0];
  pieces[pieces.length - 1] += parts.tail;
  return pieces.join('\n');
}

function addSourceBlock(job, html, headed, own = false) {
  job.blocks.push(html);
  job.headed.push(headed ? 1 : 0);
  job.htmlLength += html.length + 1;
  if (job.notes) job.notes.add(html, headed, own);
}

// A first render's blocks from many runs are made parts of one flat text a group at a time (as
// `MD.renderBlocks` gives them): held as they came, each run's text stayed whole behind them, 70 MiB
// more at 10 MB, and flattening them all at the end took one task of ~100 ms. A render long enough
// to be kept compact once shown (21-preview-blocks.js) is noted so from then on, run by run, and
// lets go of its HTML as it goes: 38 MB of it at 10 MB, which the engine, once it was left at the
// end, sometimes kept for seconds more (a run's HTML let go at once is collected young).
function flattenBlocks(job, all) {
  if (job.prev || job.flat === job.blocks.length) return;
  const compact = job.htmlLength - 1 > WINDOW_FROM_CHARS;
  if (!all && !compact && job.htmlLength - job.flatLength < FLAT_GROUP_CHARS) return;
  if (compact) {
    noteCompactBlocks(job, job.compact ? job.flat : 0);
  } else {
    const flat = oneFlatText(job.blocks.slice(job.flat));
    for (let k = 0; k < flat.length; k++) job.blocks[job.flat + k] = flat[k];
  }
  job.flat = job.blocks.length;
  job.flatLength = job.htmlLength;
}

function oneFlatText(parts) {
  const joined = parts.join('\n');
  joined.indexOf('<'); // joins the pieces: a part of it must not hold them all
  const blocks = new Array(parts.length);
  for (let k = 0, at = 0; k < parts.length; k++) {
    blocks[k] = joined.slice(at, at + parts[k].length);
    at += parts[k].length + 1;
  }
  return blocks;
}

// The new source: the old blocks before the change, the new ones, then the old ones after it with
// their lines moved (only those holding headings are touched: a pass over every block's HTML cost
// tens of ms at ten megabytes).
function finishSourceUpdate(job, oldTo) {
  const { prev, text, shift } = job;
  const from = job.from;
  const added = job.blocks.length;
  const count = prev ? prev.blocks.length : 0;
  const tail = count - oldTo;
  const n = from + added + tail;
  const grow = prev ? text.length - prev.text.length : 0;
  const starts = new Int32Array(n);
  const offsets = new Int32Array(n);
  const headed = new Uint8Array(n);
  // The blocks' length with a line break after each, one too many.
  let htmlLength = count ? prev.htmlLength + 1 : 0;
  let blocks;
  if (prev) {
    starts.set(prev.starts.subarray(0, from));
    offsets.set(prev.offsets.subarray(0, from));
    headed.set(prev.headed.subarray(0, from));
    headed.set(prev.headed.subarray(oldTo), from + added);
    for (let k = from; k < oldTo; k++) htmlLength -= blockSize(prev.blocks, k) + 1;
    // A long render's blocks kept compact (21-preview-blocks.js) stay so, spliced below.
    const compact = isCompactBlocks(prev.blocks);
    const moved = compact ? null : prev.blocks.slice(oldTo);
    for (let k = 0; k < tail; k++) {
      starts[from + added + k] = prev.starts[oldTo + k] + shift;
      offsets[from + added + k] = prev.offsets[oldTo + k] + grow;
      if (!compact && shift && headed[from + added + k]) {
        htmlLength -= moved[k].length;
        moved[k] = shiftDataLines(moved[k], shift);
        htmlLength += moved[k].length;
      }
    }
    if (!compact) blocks = prev.blocks.slice(0, from).concat(job.blocks, moved);
  } else {
    flattenBlocks(job, true);
    blocks = job.compact ? null : job.blocks.slice();
  }
  for (let b = 0; b < added; b++) {
    starts[from + b] = job.starts[b];
    offsets[from + b] = job.offsets[b];
  }
  headed.set(job.headed, from);
  htmlLength += job.htmlLength;
  if (job.compact) blocks = compactBlocksOf(job.compact, n, text, starts, offsets);
  if (prev && isCompactBlocks(prev.blocks)) {
    blocks = prev.blocks.splice(from, oldTo, job.notes, headed, shift, text, starts, offsets);
    if (shift) htmlLength += blocks.sizesFrom(from + added) - prev.blocks.sizesFrom(oldTo);
  }
  job.source = { text, starts, offsets, blocks, headed, htmlLength: n ? htmlLength - 1 : 0, words: job.words };
  job.change = prev ? { before: prev.blocks, from, oldTo, newTo: from + added, shift } : null;
  job.done = true;
}
