// The folded texts of a block's HTML read from the HTML itself, without parsing it into nodes.

// For the renderer's own output (known tags, every one closed in the order opened, only the
// five escapes) the parser's text nodes are exactly the runs between tags, so find reads a long
// preview's blocks at a fraction of the cost of parsing them. Anything the parser would
// rearrange, merge or change (an unknown or misnested tag, a link in a link, a block inside a
// paragraph, text straight inside a table, other character references, CR, NUL, a lone
// surrogate) gives null, and the block is parsed.
const HTML_TEXT_TAGS = new Set(['a', 'blockquote', 'br', 'code', 'del', 'div', 'em', 'h1', 'h2', 'h3',
  'h4', 'h5', 'h6', 'hr', 'img', 'input', 'li', 'ol', 'p', 'pre', 'span', 'strong', 'table', 'tbody',
  'td', 'th', 'thead', 'tr', 'ul']);
const HTML_VOID_TAGS = new Set(['br', 'hr', 'img', 'input']);
const HTML_PHRASING_TAGS = new Set(['a', 'br', 'code', 'del', 'em', 'img', 'input', 'span', 'strong']);
const HTML_TABLE_PARENTS = new Set(['table', 'tbody', 'thead', 'tr']);
const HTML_INLINE_HOLDERS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
// Tags the parser moves, or ignores, anywhere but straight inside these.
const HTML_PARENTS = new Map([['li', ['ol', 'ul']], ['tr', ['table', 'thead', 'tbody']], ['td', ['tr']],
  ['th', ['tr']], ['thead', ['table']], ['tbody', ['table']]]);
const HTML_ESCAPES = new Map([['&amp;', '&'], ['&lt;', '<'], ['&gt;', '>'], ['&quot;', '"'], ['&#39;', "'"]]);
const HTML_CR_NUL = /[\r\0]/;
const HTML_LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?:^|[^\ud800-\udbff])[\udc00-\udfff]/;

function htmlTexts(html) {
  if (html.charCodeAt(0) !== 60 || HTML_CR_NUL.test(html) || !wellFormed(html)) return null;
  const texts = [];
  const open = [];
  let holders = 0; // paragraphs and headings open
  let links = 0;
  let at = 0;
  while (at < html.length) {
    const lt = html.indexOf('<', at);
    const stop = lt < 0 ? html.length : lt;
    if (stop > at) {
      const text = htmlUnescape(html.slice(at, stop));
      const parent = open[open.length - 1];
      if (text === null || !parent || (HTML_TABLE_PARENTS.has(parent) && /[^\t\n\f ]/.test(text))) return null;
      texts.push(foldCase(text));
    }
    if (lt < 0) break;
    const gt = tagEnd(html, lt);
    if (gt < 0) return null;
    const closing = html.charCodeAt(lt + 1) === 47;
    let end = lt + (closing ? 2 : 1);
    while (end < gt && html.charCodeAt(end) > 32 && html.charCodeAt(end) !== 47) end++;
    const name = html.slice(lt + (closing ? 2 : 1), end);
    if (closing) {
      if (end !== gt || open.pop() !== name) return null;
      if (HTML_INLINE_HOLDERS.has(name)) holders--;
      else if (name === 'a') links--;
    } else {
      if (!HTML_TEXT_TAGS.has(name) || (name === 'a' && links)) return null;
      if (holders && !HTML_PHRASING_TAGS.has(name)) return null;
      const parents = HTML_PARENTS.get(name);
      if (parents && !parents.includes(open[open.length - 1])) return null;
      if (name === 'pre' && html.charCodeAt(gt + 1) === 10) return null; // the parser drops that line break
      if (!HTML_VOID_TAGS.has(name)) {
        open.push(name);
        if (HTML_INLINE_HOLDERS.has(name)) holders++;
        else if (name === 'a') links++;
      }
    }
    at = gt + 1;
    // One element a block.
    if (!open.length && at < html.length) return null;
  }
  return open.length ? null : texts;
}

function wellFormed(text) {
  return typeof text.isWellFormed === 'function' ? text.isWellFormed() : !HTML_LONE_SURROGATE.test(text);
}

// The '>' ending the tag at `lt`, its attribute values in double quotes; -1 for any other kind.
function tagEnd(html, lt) {
  let quoted = false;
  for (let i = lt + 1; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (c === 34) quoted = !quoted;
    else if (c === 39 || c === 60) return -1;
    else if (c === 62 && !quoted) return i;
  }
  return -1;
}

// Text with the five escapes read back; null when it holds any other reference. (Pieces joined
// once: added one by one, the 122,000 escapes of a long code block took half as long again.)
function htmlUnescape(text) {
  let amp = text.indexOf('&');
  if (amp < 0) return text;
  const pieces = [];
  let at = 0;
  while (amp >= 0) {
    const semi = text.indexOf(';', amp);
    const plain = semi < 0 ? undefined : HTML_ESCAPES.get(text.slice(amp, semi + 1));
    if (plain === undefined) return null;
    pieces.push(text.slice(at, amp), plain);
    at = semi + 1;
    amp = text.indexOf('&', at);
  }
  pieces.push(text.slice(at));
  return pieces.join('');
}

// The same lists of texts held by texts of their own: a text cut from a render's HTML keeps all
// of that HTML alive, and find keeps block texts as long as the preview. One join copies them
// (no text holds NUL), and the pieces cut from it hold only that copy.
function ownTextLists(lists) {
  const flat = lists.flat();
  if (!flat.length) return lists;
  const own = flat.join('\0').split('\0');
  let at = 0;
  return lists.map((texts) => own.slice(at, (at += texts.length)));
}
