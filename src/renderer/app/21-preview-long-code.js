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
// (parsing the twenty megabytes of a fence left open at the top of ten took 115-150 ms).
function previewFragment(html) {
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
      let chars = 0;
      const parts = codePartsFragment(escaped, (part) => {
        const text = parsedText(part);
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

// Where the escaped contents of the code blocks in `html` that may be long lie, as { nth (of the code
// elements in a pre), from, to }. Escaped code holds no "<", so a content ends at the next one.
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
  return text === null || text.indexOf('\0') >= 0 || text.indexOf('\r') >= 0 || !wellFormed(text) ? null : text;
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
