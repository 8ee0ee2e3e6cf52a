// A very long code block in the preview, laid out only where it is seen.

// The engine lays out code at about 2 s per megabyte, all of it at once: a fence left open near
// the top of a ten-megabyte document made one block that froze every window for 14 s when it came
// into view. Its text goes into parts of a few hundred lines each, which skip their layout while
// out of sight, sized meanwhile as their lines will be (code lines never wrap, each is one line
// high). Each part ends with the line break after its last line, so the block's text stays what
// the render gives, and a part's own last line break adds no line.
const LONG_CODE_CHARS = 100000;
const CODE_PART_LINES = 200;
const CODE_PART_CLASS = 'code-part';

// The preview's blocks in `html` parsed apart from the page, their long code blocks split.
function previewFragment(html) {
  const parsed = document.createElement('template');
  parsed.innerHTML = html;
  splitLongCode(parsed.content);
  return parsed.content;
}

// Splits every long code block among the top-level blocks in `root` (as parsed, before it is laid out).
function splitLongCode(root) {
  for (const code of root.querySelectorAll('.code-wrap > pre > code')) {
    // (The parser gives a long text as several text nodes.)
    const all = code.textContent;
    if (all.length < LONG_CODE_CHARS) continue;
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
      part.textContent = all.slice(at, end);
      parts.appendChild(part);
      at = end;
    }
    code.replaceChildren(parts);
  }
}
