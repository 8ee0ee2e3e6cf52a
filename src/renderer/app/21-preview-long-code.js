// A very long code block in the preview, laid out only where it is seen.

// The engine lays out code at about 2 s per megabyte, all of it at once: a fence left open near
// the top of a ten-megabyte document made one block that froze every window for 14 s when it came
// into view. Its text goes into parts of a few hundred lines each, which skip their layout while
// out of sight, sized meanwhile as their lines will be (code lines never wrap, each is one line
// high). Each part ends with the line break after its last line, so the block's text stays what
// the render gives, and a part's own last line break adds no line.
const LONG_CODE_CHARS = 100000;
// (The engine's cost grows with the number of parts faster than with their size: the 230,000
// lines of ten megabytes took 125 ms to put in as parts of 200 lines, 85 ms as parts of 400.)
const CODE_PART_LINES = 400;
const CODE_PART_CLASS = 'code-part';
const CODE_OPEN = '<pre><code>';

// The preview's blocks in `html` parsed apart from the page, their long code blocks split. The
// escaped content of a long code block is left out of the parse and goes into its parts straight
// (parsing the twenty megabytes of a fence left open at the top of ten took 115-150 ms), read back
// from its escapes or, where `plainAt(from)` gives it, as the Markdown's own text of the content
// at `from` in `html` (reading back 122,000 escapes took 45-80 ms).
function previewFragment(html, plainAt = null) {
  const parsed = document.createElement('template');
  const long = longCodeContents(html);
  let cut = '';
  let last = 0;
  for (const { from, to } of long) {
    cut += html.slice(last, from);
    last = to;
  }
  parsed.innerHTML = long.length ? cut + html.slice(last) : html;
  if (long.length) {
    const codes = parsed.content.querySelectorAll('pre > code');
    for (const { nth, from, to } of long) {
      const escaped = html.slice(from, to);
      const plain = plainAt ? plainAt(from) : null;
      let chars = 0;
      const parts = codePartsFragment(plain === null ? escaped : plain, (part) => {
        const text = plain === null ? parsedText(part) : parsedAsIs(part);
        if (text !== null) chars += text.length;
        return text;
      });
      // Anything the parser would not give back as it is (a NUL it drops), and a code block long
      // only with its escapes, is left to it.
      if (parts && chars >= LONG_CODE_CHARS) codes[nth].appendChild(parts);
      else codes[nth].innerHTML = escaped;
    }
  }
  splitLongCode(parsed.content);
  return parsed.content;
}

// Where the escaped contents of the code blocks in `html` that may be long lie, as { nth (of the
// code elements in a pre), from, to }. Escaped code holds no "<", so a content ends at the next one.
function longCodeContents(html) {
  const long = [];
  for (let at = html.indexOf(CODE_OPEN), nth = 0; at >= 0; at = html.indexOf(CODE_OPEN, at), nth++) {
    const from = at + CODE_OPEN.length;
    const to = html.indexOf('<', from);
    if (to < 0) break;
    at = to;
    if (to - from >= LONG_CODE_CHARS && html.startsWith('</code></pre>', to)) long.push({ nth, from, to });
  }
  return long;
}

// The text the parser makes of the renderer's escaped text, or null where it would make another
// (47-find-html-texts.js).
function parsedText(escaped) {
  const text = htmlUnescape(escaped);
  return text === null ? null : parsedAsIs(text);
}

function parsedAsIs(text) {
  return text.indexOf('\0') >= 0 || text.indexOf('\r') >= 0 || !wellFormed(text) ? null : text;
}

// For `previewFragment`: the Markdown text of the contents of the long fenced code blocks among
// blocks [from, to) of a compact list, joined by line breaks, by where they start in that HTML.
// A top-level block that a fence line opens holds the lines after it as they are, as many as its
// escaped content has (escaping keeps line breaks); the list's blocks are rendered from its text.
function fencedPlainTexts(blocks, from, to) {
  if (!isCompactBlocks(blocks)) return null;
  const plain = new Map();
  for (let k = from, at = 0; k < to; at += blocks.sizeAt(k) + 1, k++) {
    if (blocks.sizeAt(k) < LONG_CODE_CHARS || blocks.kindAt(k) !== 'div') continue;
    const { text, offsets } = blocks;
    const lineEnd = text.indexOf('\n', offsets[k]);
    const parts = lineEnd < 0 ? null : MD.fenceParts(text.slice(offsets[k], lineEnd));
    const html = blocks.at(k);
    if (!parts || !html.startsWith(parts.head) || !html.endsWith(parts.tail)) continue;
    // The start of the content's last line.
    let last = lineEnd + 1;
    const contentEnd = html.length - parts.tail.length;
    for (let br = html.indexOf('\n', parts.head.length); last > 0 && br >= 0 && br < contentEnd; br = html.indexOf('\n', br + 1)) {
      last = text.indexOf('\n', last) + 1;
    }
    if (last === 0) continue;
    const stop = text.indexOf('\n', last);
    plain.set(at + parts.head.length, text.slice(lineEnd + 1, stop < 0 ? text.length : stop));
  }
  return plain.size ? (offset) => plain.get(offset) ?? null : null;
}

// Splits every long code block among the top-level blocks in `root` (as parsed, before it is laid out).
function splitLongCode(root) {
  for (const code of root.querySelectorAll('.code-wrap > pre > code')) {
    if (code.firstElementChild) continue; // in parts already
    // (The parser gives a long text as several text nodes.)
    const all = code.textContent;
    if (all.length >= LONG_CODE_CHARS) code.replaceChildren(codePartsFragment(all, (part) => part));
  }
}

// `all` as parts of `CODE_PART_LINES` lines, each part's text made by `text` (escapes never span a
// line break); null when `text` gives null for any.
function codePartsFragment(all, text) {
  const parts = document.createDocumentFragment();
  for (let at = 0; at < all.length;) {
    let end = at;
    let lines = 0;
    while (lines < CODE_PART_LINES && end < all.length) {
      const br = all.indexOf('\n', end);
      end = br < 0 ? all.length : br + 1;
      lines++;
    }
    const part = document.createElement('span');
    part.className = CODE_PART_CLASS;
    part.style.containIntrinsicBlockSize = `auto ${lines}lh`;
    const content = text(all.slice(at, end));
    if (content === null) return null;
    part.textContent = content;
    parts.appendChild(part);
    at = end;
  }
  return parts;
}
