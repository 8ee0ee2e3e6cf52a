// Reads renderer output with a real HTML parser (parse5, which follows the HTML
// standard's tokenizer and tree builder) and lists every tag, attribute or address
// that the renderer should never produce. The parser decodes character references
// and reads attributes as a browser does, so this check does not share a blind spot
// with the renderer's own escaping.
'use strict';

const parse5 = require('parse5');

const DIGITS = /^\d+$/;
const ALLOWED = {
  p: {}, br: {}, hr: {}, blockquote: {}, pre: {}, code: {}, strong: {}, em: {}, del: {},
  ul: {}, table: {}, thead: {}, tbody: {}, tr: {},
  h1: { 'data-line': DIGITS }, h2: { 'data-line': DIGITS }, h3: { 'data-line': DIGITS },
  h4: { 'data-line': DIGITS }, h5: { 'data-line': DIGITS }, h6: { 'data-line': DIGITS },
  ol: { start: DIGITS },
  li: { class: /^task-item$/ },
  input: { type: /^checkbox$/, disabled: /^$/, checked: /^$/ },
  div: { class: /^(code-wrap|table-wrap)$/ },
  span: { class: /^code-lang$/ },
  th: { style: /^text-align:(left|center|right)$/ },
  td: { style: /^text-align:(left|center|right)$/ },
  a: { href: 'url', title: 'any' },
  img: { src: 'url', alt: 'any', loading: /^lazy$/ },
};
const VOID = new Set(['br', 'hr', 'img', 'input']);
const UNSAFE = ['javascript', 'vbscript', 'data'];
// The renderer writes only these references; any other "&" was left unescaped.
const OUR_ESCAPES = /&(?!(amp|lt|gt|quot|#39);)/;
// Characters the standard frowns on but a browser shows as text: the renderer keeps
// them where the user wrote them (in a title, say), which is harmless.
const HARMLESS_PARSE_ERRORS = new Set(['control-character-in-input-stream', 'noncharacter-in-input-stream']);
// The dialect's whitespace set and the C0 controls, which the renderer drops
// before it tests a scheme.
const WS_AND_C0 = /[\s\u0000-\u001f]/g;

// The scheme a browser's URL parser would read from an attribute value.
function browserScheme(url) {
  const u = url.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  const m = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(u);
  return m ? m[1].toLowerCase() : null;
}

function urlProblems(url) {
  const problems = [];
  const scheme = browserScheme(url);
  if (scheme && UNSAFE.includes(scheme)) problems.push(`active URL ${JSON.stringify(url)}`);
  const squeezed = url.replace(WS_AND_C0, '').toLowerCase();
  if (UNSAFE.some((s) => squeezed.startsWith(s + ':'))) problems.push(`disguised URL ${JSON.stringify(url)}`);
  return problems;
}

function attributeProblems(name, attr, source) {
  const problems = [];
  const raw = source.slice(source.indexOf('=') + 1);
  if (!source.includes('=')) {
    // A bare attribute name: allowed only where its rule accepts the empty value.
  } else if (raw.startsWith("'")) problems.push(`single-quoted ${attr.name}`);
  else if (!raw.startsWith('"')) problems.push(`unquoted ${attr.name}=${JSON.stringify(raw)}`);
  if (OUR_ESCAPES.test(raw)) problems.push(`stray "&" in ${attr.name}=${JSON.stringify(raw)}`);
  if (raw.includes('<')) problems.push(`"<" inside ${attr.name}=${JSON.stringify(raw)}`);
  if (attr.name.startsWith('on')) problems.push(`event handler ${attr.name}`);
  const rule = ALLOWED[name] && ALLOWED[name][attr.name];
  if (!rule) problems.push(`attribute ${attr.name} on <${name}>`);
  else if (rule === 'url') problems.push(...urlProblems(attr.value));
  else if (rule instanceof RegExp && !rule.test(attr.value)) {
    problems.push(`${attr.name}=${JSON.stringify(attr.value)} on <${name}>`);
  }
  return problems;
}

// Returns a list of problems; an empty list means the HTML is safe to show.
function htmlProblems(html) {
  const problems = [];
  const fragment = parse5.parseFragment(html, {
    sourceCodeLocationInfo: true,
    onParseError: (e) => HARMLESS_PARSE_ERRORS.has(e.code) || problems.push(`parse error ${e.code} at ${e.startOffset}: ${JSON.stringify(html.slice(e.startOffset, e.startOffset + 20))}`),
  });
  // Every character of the output must belong to a tag or a text the parser kept:
  // whatever it dropped (a stray end tag, say) was markup the renderer did not mean.
  const spans = [];
  const slice = (loc) => { spans.push([loc.startOffset, loc.endOffset]); return html.slice(loc.startOffset, loc.endOffset); };
  const walk = (node) => {
    for (const child of node.childNodes || []) {
      const loc = child.sourceCodeLocation;
      if (child.nodeName === '#text') {
        const source = slice(loc);
        if (OUR_ESCAPES.test(source)) problems.push(`stray "&" in text ${JSON.stringify(source)}`);
        if (source.includes('<')) problems.push(`raw "<" in text ${JSON.stringify(source)}`);
        continue;
      }
      if (child.nodeName === '#comment') {
        problems.push(`comment ${JSON.stringify(child.data)}`);
        if (loc) slice(loc);
        continue;
      }
      const name = child.tagName;
      if (!ALLOWED[name]) problems.push(`tag <${name}>`);
      if (!loc) {
        problems.push(`<${name}> that the parser had to insert`);
      } else {
        const start = slice(loc.startTag);
        if (start.startsWith('</')) problems.push(`end tag of void <${name}>`);
        for (const attr of child.attrs) attributeProblems(name, attr, slice(loc.attrs[attr.name])).forEach((p) => problems.push(p));
        if (loc.endTag) slice(loc.endTag);
        else if (!VOID.has(name)) problems.push(`<${name}> left open`);
      }
      walk(child.content || child);
    }
  };
  walk(fragment);
  spans.sort((a, b) => a[0] - b[0]);
  let at = 0;
  for (const [start, end] of spans) {
    if (start > at) problems.push(`markup the parser dropped: ${JSON.stringify(html.slice(at, start))}`);
    at = Math.max(at, end);
  }
  if (at < html.length) problems.push(`markup the parser dropped: ${JSON.stringify(html.slice(at))}`);
  return problems;
}

module.exports = { htmlProblems, browserScheme };
