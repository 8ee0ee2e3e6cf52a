// Reads renderer output the way a browser's tokenizer would and lists every
// tag, attribute or address that the renderer should never produce.
'use strict';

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
const OUR_ESCAPES = /&(?!(amp|lt|gt|quot|#39);)/;
// The dialect's whitespace set and the C0 controls, which the renderer drops
// before it tests a scheme.
const WS_AND_C0 = /[\s\u0000-\u001f]/g;

function decode(value) {
  return value.replace(/&(amp|lt|gt|quot|#39);/g, (m, name) =>
    ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[name]);
}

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

function isNameChar(ch) {
  return ch !== undefined && !/[\s/>=]/.test(ch);
}

// Returns a list of problems; an empty list means the HTML is safe to show.
function htmlProblems(html) {
  const problems = [];
  let i = 0;
  let textStart = 0;
  const text = (s) => {
    if (OUR_ESCAPES.test(s)) problems.push(`stray "&" in text ${JSON.stringify(s)}`);
    if (s.includes('\u0000')) problems.push('U+0000 in output');
  };
  while (i < html.length) {
    if (html[i] !== '<') { i++; continue; }
    text(html.slice(textStart, i));
    let j = i + 1;
    const closing = html[j] === '/';
    if (closing) j++;
    if (!/[a-zA-Z]/.test(html[j] || '')) {
      problems.push(`raw "<" at ${i}: ${JSON.stringify(html.slice(i, i + 20))}`);
      i = j;
      textStart = i;
      continue;
    }
    let name = '';
    while (isNameChar(html[j])) name += html[j++];
    name = name.toLowerCase();
    const rules = ALLOWED[name];
    if (!rules) problems.push(`tag <${name}>`);
    // Attributes, read as the browser reads them.
    for (;;) {
      while (/[\s/]/.test(html[j] || '')) j++;
      if (j >= html.length) { problems.push(`unterminated tag <${name}>`); break; }
      if (html[j] === '>') { j++; break; }
      let attr = '';
      while (isNameChar(html[j])) attr += html[j++];
      if (attr === '') attr = html[j++];
      attr = attr.toLowerCase();
      let value = '';
      if (html[j] === '=') {
        j++;
        if (html[j] === '"' || html[j] === "'") {
          const q = html[j++];
          const end = html.indexOf(q, j);
          value = html.slice(j, end < 0 ? html.length : end);
          j = end < 0 ? html.length : end + 1;
          if (q === "'") problems.push(`single-quoted ${attr}`);
        } else {
          while (j < html.length && !/[\s>]/.test(html[j])) value += html[j++];
          problems.push(`unquoted ${attr}=${JSON.stringify(value)}`);
        }
      }
      if (closing) problems.push(`attribute on end tag </${name}>`);
      if (attr.startsWith('on')) problems.push(`event handler ${attr}`);
      if (OUR_ESCAPES.test(value)) problems.push(`stray "&" in ${attr}=${JSON.stringify(value)}`);
      if (value.includes('<')) problems.push(`"<" inside ${attr}=${JSON.stringify(value)}`);
      const rule = rules && rules[attr];
      const decoded = decode(value);
      if (!rule) problems.push(`attribute ${attr} on <${name}>`);
      else if (rule === 'url') problems.push(...urlProblems(decoded));
      else if (rule instanceof RegExp && !rule.test(decoded)) {
        problems.push(`${attr}=${JSON.stringify(decoded)} on <${name}>`);
      }
    }
    if (closing && VOID.has(name)) problems.push(`end tag of void <${name}>`);
    i = j;
    textStart = i;
  }
  text(html.slice(textStart));
  return problems;
}

module.exports = { htmlProblems, browserScheme };
