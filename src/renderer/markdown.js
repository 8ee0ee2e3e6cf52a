/*
 * Markdown renderer of the preview: turns a document's Markdown into safe HTML
 * in this program's own dialect and counts its words and characters.
 *
 * Defines the page-wide object MD with render, renderBlocks, fenceParts, stats
 * and escapeHtml; nothing else leaks out of the closure. All raw HTML in a
 * document is escaped, and addresses with a script-running or inline-data
 * scheme are written as "#".
 *
 * Every rule is a hand-written scan rather than a regular expression: several
 * of the rules (heading tails, fence lines, code spans, unclosed links) make a
 * backtracking engine take seconds or never finish on one long line. Each scan
 * moves forward only, and the look-ups it repeats (the next "]", the end of an
 * address) are cached while the scan position grows, so every call runs in
 * time linear in the length of its text.
 */
var MD = (function () {
  'use strict';

  // Quotes and lists nest by recursion; past this depth their markers are text,
  // so a hostile document cannot exhaust the call stack.
  var MAX_NESTING = 64;
  // Rows are padded to the header's width; capping the width keeps the output
  // proportional to the input when a short row sits under a huge header.
  var MAX_COLUMNS = 100;

  // ---- Characters ----

  // The whitespace set of the dialect (the same set that String#trim removes).
  function isWs(c) {
    if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
    if (c < 0xa0) return false;
    return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
      c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f ||
      c === 0x3000 || c === 0xfeff;
  }

  function isWordChar(c) {
    return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
  }

  function skipWs(s, i) {
    while (i < s.length && isWs(s.charCodeAt(i))) i++;
    return i;
  }

  function isBlank(line) {
    return skipWs(line, 0) === line.length;
  }

  // ---- Output builder ----
  // Appending to one string builds a rope with a node per append, and past a
  // few hundred thousand nodes the engine's final flattening turns superlinear.
  // The builder appends into a short batch and, every 2048 appends, reads one
  // character of it (which makes the engine flatten it) before adding the batch
  // to the result, so the result keeps one node per batch. The price is a second
  // copy of every byte: about a fifth of the time on an ordinary document, and
  // twice the plain time when the pieces are large, as in a very wide table.

  function Builder() {
    this.text = '';
    this.batch = '';
    this.count = 0;
  }

  Builder.prototype.add = function (piece) {
    this.batch += piece;
    if (++this.count === 2048) {
      this.batch.charCodeAt(0);
      this.text += this.batch;
      this.batch = '';
      this.count = 0;
    }
  };

  Builder.prototype.result = function () {
    return this.text + this.batch;
  };

  // ---- HTML escaping ----

  var ESC_ANY = /[&<>"']/;

  // The escape of one of the five characters, or null for any other.
  function escapeOf(c) {
    if (c === 38) return '&amp;';
    if (c === 60) return '&lt;';
    if (c === 62) return '&gt;';
    if (c === 34) return '&quot;';
    return c === 39 ? '&#39;' : null;
  }

  // One pass by hand: the engine's global replace slows down sharply past a few
  // hundred thousand matches, as in a long line of ">".
  function escapeHtml(value) {
    var s = String(value);
    if (!ESC_ANY.test(s)) return s;
    var out = new Builder();
    var last = 0;
    for (var i = 0; i < s.length; i++) {
      var esc = escapeOf(s.charCodeAt(i));
      if (esc === null) continue;
      out.add(s.slice(last, i) + esc);
      last = i + 1;
    }
    return out.result() + s.slice(last);
  }

  // Every occurrence of `find` replaced by `by`, for the same reason by hand.
  function replaceEvery(s, find, by) {
    var i = s.indexOf(find);
    if (i < 0) return s;
    var out = new Builder();
    var last = 0;
    for (; i >= 0; i = s.indexOf(find, last)) {
      out.add(s.slice(last, i) + by);
      last = i + find.length;
    }
    return out.result() + s.slice(last);
  }

  // ---- Parked pieces ----
  // Finished HTML is kept out of the later inline passes by parking it and
  // leaving a placeholder: U+0000, the piece's number, U+0000. Document text
  // never holds U+0000 (it becomes U+FFFD first), so every placeholder is ours.

  var PH = '\u0000';

  function Parking() {
    this.html = [];
    this.plain = [];
  }

  // `plain` is what the piece shows as text, used where no markup may go.
  Parking.prototype.park = function (html, plain) {
    this.html.push(html);
    this.plain.push(plain);
    return PH + (this.html.length - 1) + PH;
  };

  // Replaces each placeholder for a piece below `limit` by `pieces[number]`, at
  // most once per piece, so no input can loop or multiply the output; markers
  // that name no such piece are dropped.
  function substitute(s, pieces, limit, used) {
    var i = s.indexOf(PH);
    if (i < 0) return s;
    var out = new Builder();
    var last = 0;
    while (i >= 0) {
      var j = i + 1;
      var num = 0;
      while (j < s.length && j - i <= 9) {
        var c = s.charCodeAt(j);
        if (c < 48 || c > 57) break;
        num = num * 10 + (c - 48);
        j++;
      }
      out.add(s.slice(last, i));
      if (j > i + 1 && s.charCodeAt(j) === 0 && num < limit && used[num] === 0) {
        used[num] = 1;
        out.add(pieces[num]);
        last = j + 1;
      } else {
        last = i + 1;
      }
      i = s.indexOf(PH, last);
    }
    return out.result() + s.slice(last);
  }

  // The plain text of a stretch: placeholders become their pieces' plain text.
  function plainText(s, parking) {
    return substitute(s, parking.plain, parking.plain.length, new Uint8Array(parking.plain.length));
  }

  // ---- Forward-only look-ups ----
  // A pass asks for "the first position at or after p where X" with p growing;
  // remembering the last answer makes all its look-ups together linear.

  function NextChar(text, ch) {
    this.text = text;
    this.ch = ch;
    this.at = -2;
  }

  // Position of the first `ch` at or after p, or -1.
  NextChar.prototype.from = function (p) {
    if (this.at !== -1 && this.at < p) this.at = this.text.indexOf(this.ch, p);
    return this.at;
  };

  function RunEnd(text, stops) {
    this.text = text;
    this.stops = stops;
    this.start = 1;
    this.end = 0;
  }

  // End of the run that starts at p and holds no character for which `stops` is true.
  RunEnd.prototype.from = function (p) {
    if (p >= this.start && p <= this.end) return this.end;
    var s = this.text;
    var e = p;
    while (e < s.length && !this.stops(s.charCodeAt(e))) e++;
    this.start = p;
    this.end = e;
    return e;
  };

  function notWs(c) {
    return !isWs(c);
  }

  // ---- Safe addresses ----
  // Control characters and whitespace are dropped before the scheme test, since
  // browsers ignore them inside a scheme. Addresses come from escaped text, so a
  // character reference in the document reaches the browser as written.

  var UNSAFE_SCHEMES = ['javascript:', 'vbscript:', 'data:'];

  function safeUrl(u) {
    var t = u.trim();
    var probe = '';
    for (var i = 0; i < t.length && probe.length < 11; i++) {
      var c = t.charCodeAt(i);
      if (c < 32 || isWs(c)) continue;
      probe += String.fromCharCode(c >= 65 && c <= 90 ? c + 32 : c);
    }
    for (var k = 0; k < UNSAFE_SCHEMES.length; k++) {
      if (probe.lastIndexOf(UNSAFE_SCHEMES[k], 0) === 0) return '#';
    }
    return t;
  }

  // ---- Code spans ----
  // An opening run of L backticks uses the largest n <= L that occurs again
  // later: within its own run that is floor(L / 2), after it the longest later
  // run (kept as a suffix maximum). The closer is then the first run long enough,
  // and the runs passed over lie inside the span, so each run is visited once.

  function parkCodeSpans(text, parking) {
    var first = text.indexOf('`');
    if (first < 0) return text;
    var starts = [];
    var lens = [];
    for (var p = first; p >= 0; p = text.indexOf('`', p)) {
      var q = p + 1;
      while (q < text.length && text.charCodeAt(q) === 96) q++;
      starts.push(p);
      lens.push(q - p);
      p = q;
    }
    var runs = starts.length;
    var laterMax = new Int32Array(runs + 1);
    for (var r = runs - 1; r >= 0; r--) laterMax[r] = Math.max(lens[r], laterMax[r + 1]);

    var out = new Builder();
    var last = 0;
    var k = 0;
    var open = starts[0];
    while (k < runs) {
      var avail = starts[k] + lens[k] - open;
      var n = Math.max(avail >> 1, Math.min(avail, laterMax[k + 1]));
      if (n === 0) {
        // A lone backtick with none after it stays text.
        k++;
        if (k < runs) open = starts[k];
        continue;
      }
      var closeRun = k;
      var close = open + n;
      if (avail - n < n) {
        closeRun = k + 1;
        while (lens[closeRun] < n) closeRun++;
        close = starts[closeRun];
      }
      var content = text.slice(open + n, close);
      if (content.charCodeAt(0) === 32) content = content.slice(1);
      if (content.charCodeAt(content.length - 1) === 32) content = content.slice(0, -1);
      out.add(text.slice(last, open) + parking.park('<code>' + content + '</code>', content));
      last = close + n;
      // The closer need not end its run: the rest of that run may open again.
      k = closeRun;
      open = last;
      if (open >= starts[k] + lens[k]) {
        k++;
        if (k < runs) open = starts[k];
      }
    }
    return out.result() + text.slice(last);
  }

  // ---- Link and image addresses ----
  // "(", any whitespace, the address, any whitespace, ")". The address may not
  // run into a parked piece: its markup would land inside an attribute.

  function stopsAddress(c) {
    return c === 41 || c === 0 || isWs(c);
  }

  function AddressScanner(text) {
    this.text = text;
    this.spaces = new RunEnd(text, notWs);
    this.address = new RunEnd(text, stopsAddress);
  }

  // Matches the address part at p; returns [addressStart, addressEnd, end] or null.
  AddressScanner.prototype.at = function (p) {
    var s = this.text;
    if (s.charCodeAt(p) !== 40) return null;
    var a = this.spaces.from(p + 1);
    var b = this.address.from(a);
    if (b === a || s.charCodeAt(b) === 0) return null;
    var c = this.spaces.from(b);
    if (s.charCodeAt(c) !== 41) return null;
    return [a, b, c + 1];
  };

  // ---- Images ----
  // "![alt](address)". The alt text is an attribute, so it shows plain text:
  // code spans inside it give their text, and a line break becomes a space.

  function parkImages(text, parking) {
    var i = text.indexOf('![');
    if (i < 0) return text;
    var bracket = new NextChar(text, ']');
    var addr = new AddressScanner(text);
    var out = new Builder();
    var last = 0;
    while (i >= 0) {
      var close = bracket.from(i + 2);
      if (close < 0) break;
      var m = addr.at(close + 1);
      if (!m) {
        i = text.indexOf('![', i + 1);
        continue;
      }
      var src = text.slice(m[0], m[1]);
      var alt = replaceEvery(plainText(text.slice(i + 2, close), parking), '\n', ' ');
      var html = '<img src="' + safeUrl(src) + '" alt="' + alt + '" loading="lazy">';
      out.add(text.slice(last, i) + parking.park(html, alt));
      last = m[2];
      i = text.indexOf('![', last);
    }
    return out.result() + text.slice(last);
  }

  // ---- Links ----
  // "[label](address)". The label is not formatted further; it only shows the
  // pieces parked before it (code spans and images).

  function parkLinks(text, parking) {
    var i = text.indexOf('[');
    if (i < 0) return text;
    var bracket = new NextChar(text, ']');
    var addr = new AddressScanner(text);
    var out = new Builder();
    var last = 0;
    while (i >= 0) {
      var close = bracket.from(i + 1);
      if (close < 0) break;
      var m = close > i + 1 ? addr.at(close + 1) : null;
      if (!m) {
        i = text.indexOf('[', i + 1);
        continue;
      }
      var href = text.slice(m[0], m[1]);
      var label = text.slice(i + 1, close);
      var html = '<a href="' + safeUrl(href) + '" title="' + href + '">' + label + '</a>';
      out.add(text.slice(last, i) + parking.park(html, plainText(label, parking)));
      last = m[2];
      i = text.indexOf('[', last);
    }
    return out.result() + text.slice(last);
  }

  // ---- Bare web addresses ----
  // Lower-case "http://" or "https://" at the start or after whitespace or "(".
  // Trailing punctuation stays part of the address: simple, and never drops text.

  function stopsBareAddress(c) {
    return c === 41 || c === 93 || c === 60 || c === 0 || isWs(c);
  }

  function parkBareAddresses(text, parking) {
    var i = text.indexOf('http');
    if (i < 0) return text;
    var out = new Builder();
    var last = 0;
    while (i >= 0) {
      var prev = i === 0 ? 32 : text.charCodeAt(i - 1);
      var scheme = text.startsWith('://', i + 4) ? 7 : text.startsWith('s://', i + 4) ? 8 : 0;
      if (scheme === 0 || !(prev === 40 || isWs(prev))) {
        i = text.indexOf('http', i + 1);
        continue;
      }
      var end = i + scheme;
      while (end < text.length && !stopsBareAddress(text.charCodeAt(end))) end++;
      if (end === i + scheme) {
        i = text.indexOf('http', end);
        continue;
      }
      var url = text.slice(i, end);
      out.add(text.slice(last, i) + parking.park('<a href="' + safeUrl(url) + '">' + url + '</a>', url));
      last = end;
      i = text.indexOf('http', end);
    }
    return out.result() + text.slice(last);
  }

  // ---- Emphasis ----
  // One pass per delimiter. The content is one or more characters without a line
  // break or the pass's own delimiter, so a lone run such as "****" stays text.
  // There are no flanking rules beyond the character before "*", "_" and "__".

  // `count` delimiters, the content, `count` delimiters. `guard(text, i)` says
  // whether an opener may stand at i (the character before it joins the match).
  function emphasis(text, ch, count, openTag, closeTag, guard) {
    var i = text.indexOf(ch);
    if (i < 0) return text;
    var code = ch.charCodeAt(0);
    var lineBreak = new NextChar(text, '\n');
    var out = new Builder();
    var last = 0;
    while (i >= 0) {
      var start = i + count;
      var close = text.indexOf(ch, start);
      if (close < 0) break;
      var lf = lineBreak.from(start);
      var ok = close > start && (lf < 0 || lf > close) && runOf(text, i, code, count) &&
        runOf(text, close, code, count) && (guard === null || guard(text, i));
      if (!ok) {
        i = text.indexOf(ch, i + 1);
        continue;
      }
      out.add(text.slice(last, i) + openTag + text.slice(start, close) + closeTag);
      last = close + count;
      i = text.indexOf(ch, last);
    }
    return out.result() + text.slice(last);
  }

  function runOf(text, i, code, count) {
    for (var k = 0; k < count; k++) {
      if (text.charCodeAt(i + k) !== code) return false;
    }
    return true;
  }

  function afterNonWordChar(text, i) {
    return i === 0 || !isWordChar(text.charCodeAt(i - 1));
  }

  function afterNonAsterisk(text, i) {
    return i === 0 || text.charCodeAt(i - 1) !== 42;
  }

  function applyEmphasis(text) {
    if (text.indexOf('*') >= 0) {
      text = emphasis(text, '*', 3, '<strong><em>', '</em></strong>', null);
      text = emphasis(text, '*', 2, '<strong>', '</strong>', null);
    }
    if (text.indexOf('_') >= 0) text = emphasis(text, '_', 2, '<strong>', '</strong>', afterNonWordChar);
    if (text.indexOf('*') >= 0) text = emphasis(text, '*', 1, '<em>', '</em>', afterNonAsterisk);
    if (text.indexOf('_') >= 0) text = emphasis(text, '_', 1, '<em>', '</em>', afterNonWordChar);
    if (text.indexOf('~') >= 0) text = emphasis(text, '~', 2, '<del>', '</del>', null);
    return text;
  }

  // ---- Inline rendering ----

  function renderInline(text) {
    text = replaceEvery(text, PH, '\ufffd');
    var parking = new Parking();
    var s = escapeHtml(text);
    s = parkCodeSpans(s, parking);
    if (s.indexOf('](') >= 0) {
      s = parkImages(s, parking);
      s = parkLinks(s, parking);
    }
    s = parkBareAddresses(s, parking);
    s = applyEmphasis(s);
    if (parking.html.length === 0) return s;
    // Restore: each piece only ever holds pieces parked before it.
    var resolved = [];
    var used = new Uint8Array(parking.html.length);
    for (var k = 0; k < parking.html.length; k++) {
      resolved.push(substitute(parking.html[k], resolved, k, used));
    }
    return substitute(s, resolved, resolved.length, used);
  }

  function inlineWithBreaks(text) {
    return replaceEvery(renderInline(text), '\n', '<br>');
  }

  // ---- Line rules ----

  // Lines from..to-1 joined with LF (the engine joins a slice of a large array
  // on a much slower path than the builder).
  function joinLines(lines, from, to) {
    if (from >= to) return '';
    var out = new Builder();
    out.add(lines[from]);
    for (var k = from + 1; k < to; k++) out.add('\n' + lines[k]);
    return out.result();
  }

  // Fence opener: a run of 3+ backticks or tildes, then at most one word.
  function matchFence(line) {
    var n = line.length;
    var i = skipWs(line, 0);
    var c = line.charCodeAt(i);
    if (c !== 96 && c !== 126) return null;
    var e = i;
    while (e < n && line.charCodeAt(e) === c) e++;
    if (e - i < 3) return null;
    var s = skipWs(line, e);
    var w = s;
    while (w < n && line.charCodeAt(w) !== 96 && !isWs(line.charCodeAt(w))) w++;
    if (skipWs(line, w) !== n) return null;
    return { ch: c, len: e - i, info: line.slice(s, w) };
  }

  function isClosingFence(line, fence) {
    var i = skipWs(line, 0);
    var e = i;
    while (e < line.length && line.charCodeAt(e) === fence.ch) e++;
    return e - i >= fence.len && skipWs(line, e) === line.length;
  }

  // Up to three whitespace characters, then the character at the returned index.
  function afterSmallIndent(line) {
    var i = 0;
    while (i < 3 && i < line.length && isWs(line.charCodeAt(i))) i++;
    return i;
  }

  // Thematic break: three or more of one of "-", "*", "_", with whitespace between.
  function isThematicBreak(line) {
    var i = afterSmallIndent(line);
    var c = line.charCodeAt(i);
    if (c !== 45 && c !== 42 && c !== 95) return false;
    var count = 0;
    for (; i < line.length; i++) {
      var d = line.charCodeAt(i);
      if (d === c) count++;
      else if (!isWs(d)) return false;
    }
    return count >= 3;
  }

  // ATX heading; a closing run of "#" goes, with or without whitespace before it.
  function matchHeading(line) {
    var n = line.length;
    var i = afterSmallIndent(line);
    var h = i;
    while (h < n && line.charCodeAt(h) === 35) h++;
    if (h === i || h - i > 6 || h >= n || !isWs(line.charCodeAt(h))) return null;
    var s = skipWs(line, h);
    var e = n;
    while (e > s && isWs(line.charCodeAt(e - 1))) e--;
    while (e > s && line.charCodeAt(e - 1) === 35) e--;
    while (e > s && isWs(line.charCodeAt(e - 1))) e--;
    return { level: h - i, text: line.slice(s, e) };
  }

  // Length of the quote prefix (">" and at most one whitespace character), or -1.
  function quotePrefix(line) {
    var i = afterSmallIndent(line);
    if (line.charCodeAt(i) !== 62) return -1;
    return i + 1 < line.length && isWs(line.charCodeAt(i + 1)) ? i + 2 : i + 1;
  }

  // List item line: a bullet or 1-9 digits with "." or ")", whitespace, the text.
  function matchItem(line) {
    var n = line.length;
    var i = skipWs(line, 0);
    var c = line.charCodeAt(i);
    var e = i;
    var ordered = false;
    if (c === 45 || c === 42 || c === 43) {
      e = i + 1;
    } else {
      while (e < n && e - i < 10 && line.charCodeAt(e) >= 48 && line.charCodeAt(e) <= 57) e++;
      var d = line.charCodeAt(e);
      if (e === i || e - i > 9 || (d !== 46 && d !== 41)) return null;
      ordered = true;
      e++;
    }
    if (e >= n || !isWs(line.charCodeAt(e))) return null;
    var t = skipWs(line, e);
    return {
      indent: i,
      ordered: ordered,
      number: ordered ? parseInt(line.slice(i, e - 1), 10) : 1,
      contentIndent: t,
      text: line.slice(t)
    };
  }

  // Task prefix of an item text: "[ ]", "[x]" or "[X]" and whitespace.
  function matchTask(text) {
    var m = text.charCodeAt(1);
    if (text.charCodeAt(0) !== 91 || text.charCodeAt(2) !== 93 ||
        (m !== 32 && m !== 120 && m !== 88) || !isWs(text.charCodeAt(3))) return null;
    return { checked: m !== 32, text: text.slice(skipWs(text, 3)) };
  }

  // Spaces and tabs at the start of a line; no other character counts here.
  function continuationIndent(line) {
    var i = 0;
    while (i < line.length && (line.charCodeAt(i) === 32 || line.charCodeAt(i) === 9)) i++;
    return i;
  }

  // ---- Tables ----
  // There is no escape for "|": one inside a code span or a link also cuts the cell.

  function splitRow(line, limit) {
    var s = line.trim();
    var from = s.charCodeAt(0) === 124 ? 1 : 0;
    var to = s.length > from && s.charCodeAt(s.length - 1) === 124 ? s.length - 1 : s.length;
    var cells = [];
    while (cells.length < limit) {
      var bar = s.indexOf('|', from);
      if (bar < 0 || bar >= to) {
        cells.push(s.slice(from, to).trim());
        break;
      }
      cells.push(s.slice(from, bar).trim());
      from = bar + 1;
    }
    return cells;
  }

  // The alignments of a separator line, or null when the line is none.
  function separatorAlignments(line) {
    if (line.indexOf('|') < 0) return null;
    // Most lines fail on their characters alone; only then is the line cut.
    for (var p = 0; p < line.length; p++) {
      var ch = line.charCodeAt(p);
      if (ch !== 124 && ch !== 45 && ch !== 58 && !isWs(ch)) return null;
    }
    var cells = splitRow(line, Infinity);
    var aligns = [];
    for (var k = 0; k < cells.length; k++) {
      var c = cells[k];
      var s = 0;
      var e = c.length;
      var left = c.charCodeAt(0) === 58;
      if (left) s++;
      var right = e > s && c.charCodeAt(e - 1) === 58;
      if (right) e--;
      if (e === s) return null;
      for (var i = s; i < e; i++) {
        if (c.charCodeAt(i) !== 45) return null;
      }
      aligns.push(left && right ? 'center' : left ? 'left' : right ? 'right' : null);
    }
    return aligns;
  }

  function isTableHeader(lines, i) {
    return i + 1 < lines.length && lines[i].indexOf('|') >= 0 &&
      separatorAlignments(lines[i + 1]) !== null;
  }

  // Column starts and, for each count of written cells, the empty cells that pad
  // a row to the header's width.
  function TableColumns(width, aligns, tag) {
    this.end = '</' + tag + '>';
    this.starts = [];
    for (var k = 0; k < width; k++) {
      this.starts.push('<' + tag + (aligns[k] ? ' style="text-align:' + aligns[k] + '"' : '') + '>');
    }
    this.padding = [];
  }

  TableColumns.prototype.row = function (cells, out) {
    var width = this.starts.length;
    var given = Math.min(cells.length, width);
    out.add('<tr>');
    for (var k = 0; k < given; k++) out.add(this.starts[k] + renderInline(cells[k]) + this.end);
    // Padded cells skip the inline passes, and their markup is built once per
    // count, so a short row under a wide header costs only its output.
    if (given < width) {
      if (this.padding[given] === undefined) {
        var pad = '';
        for (k = given; k < width; k++) pad += this.starts[k] + this.end;
        this.padding[given] = pad;
      }
      out.add(this.padding[given]);
    }
    out.add('</tr>');
  };

  function table(lines, i, out) {
    var header = splitRow(lines[i], MAX_COLUMNS);
    var aligns = separatorAlignments(lines[i + 1]);
    var td = new TableColumns(header.length, aligns, 'td');
    out.add('<div class="table-wrap"><table><thead>');
    new TableColumns(header.length, aligns, 'th').row(header, out);
    out.add('</thead><tbody>');
    var j = i + 2;
    for (; j < lines.length && lines[j].indexOf('|') >= 0; j++) {
      td.row(splitRow(lines[j], header.length), out);
    }
    out.add('</tbody></table></div>');
    return j;
  }

  // ---- Fenced code blocks ----
  // Content lines keep their indentation; an unclosed fence runs to the end of
  // its container.

  function fencedCode(lines, i, fence, out) {
    var j = i + 1;
    while (j < lines.length && !fence.closes(lines[j])) j++;
    out.add(fence.head + escapeHtml(joinLines(lines, i + 1, j)) + fence.tail);
    return j < lines.length ? j + 1 : j;
  }

  // The fenced code block that `line` opens, as parts a caller can also put
  // together on its own (a fence left open near the top of a long document
  // holds all the rest of it, too much to render in one go): null when the line
  // opens none. The block's HTML is `head`, its content lines joined by LF and
  // escaped, then `tail`; the content ends before the first line `closes` is
  // true of, or with the lines. Escaping works on each character alone, so the
  // content may be escaped in runs of lines joined by LF.
  function fenceParts(line) {
    var fence = matchFence(line);
    if (!fence) return null;
    return {
      head: '<div class="code-wrap">' +
        (fence.info ? '<span class="code-lang">' + escapeHtml(fence.info) + '</span>' : '') + '<pre><code>',
      tail: '</code></pre></div>',
      closes: function (l) {
        return isClosingFence(l, fence);
      },
    };
  }

  // ---- Headings ----

  function heading(h, line, out) {
    out.add('<h' + h.level + ' data-line="' + line + '">' + renderInline(h.text) + '</h' + h.level + '>');
  }

  // ---- Blockquotes ----
  // No lazy continuation: the first line without a prefix ends the quote.

  function blockquote(lines, i, base, depth, out) {
    var inner = [];
    var j = i;
    for (; j < lines.length; j++) {
      var p = quotePrefix(lines[j]);
      if (p < 0) break;
      inner.push(lines[j].slice(p));
    }
    out.add('<blockquote>');
    parseBlocks(inner, base + i, depth + 1, out);
    out.add('</blockquote>');
    return j;
  }

  // ---- Lists ----

  // Writes the list that starts at line `start`; returns the line after it.
  function parseList(lines, start, base, depth, out) {
    var first = matchItem(lines[start]);
    var baseIndent = first.indent;
    var ordered = first.ordered;
    var i = start;
    var n = lines.length;
    var ended = false;
    out.add(!ordered ? '<ul>' : first.number === 1 ? '<ol>' : '<ol start="' + first.number + '">');
    while (i < n && !ended) {
      var item = matchItem(lines[i]);
      if (!item || item.indent !== baseIndent || item.ordered !== ordered) break;
      i++;
      var childStart = i;
      var children = [];
      while (i < n) {
        var line = lines[i];
        if (isBlank(line)) {
          // Blank lines belong to the item only when the item goes on after them.
          var j = i + 1;
          while (j < n && isBlank(lines[j])) j++;
          var ci = j < n ? continuationIndent(lines[j]) : -1;
          if (ci >= item.contentIndent || (ci > baseIndent && matchItem(lines[j]))) {
            for (; i < j; i++) children.push('');
            continue;
          }
          ended = true;
          break;
        }
        var indent = continuationIndent(line);
        if (indent >= item.contentIndent) children.push(line.slice(item.contentIndent));
        else if (indent > baseIndent) children.push(line.trim());
        else break;
        i++;
      }
      listItem(item, children, base + childStart, depth, out);
    }
    out.add(ordered ? '</ol>' : '</ul>');
    return i;
  }

  // An item's own line is inline text only; its child lines are blocks.
  function listItem(item, children, childBase, depth, out) {
    var task = matchTask(item.text);
    if (task) {
      out.add('<li class="task-item"><input type="checkbox" disabled' +
        (task.checked ? ' checked' : '') + '> ' + renderInline(task.text));
    } else {
      out.add('<li>' + renderInline(item.text));
    }
    if (children.length) parseBlocks(children, childBase, depth + 1, out);
    out.add('</li>');
  }

  // ---- Paragraphs ----
  // Every line break inside a paragraph shows as a break.

  function endsParagraph(lines, j, nests) {
    var line = lines[j];
    return isBlank(line) || matchFence(line) !== null || matchHeading(line) !== null ||
      isThematicBreak(line) || isTableHeader(lines, j) ||
      (nests && (matchItem(line) !== null || quotePrefix(line) >= 0));
  }

  function paragraph(lines, i, nests, out) {
    var j = i + 1;
    while (j < lines.length && !endsParagraph(lines, j, nests)) j++;
    out.add('<p>' + inlineWithBreaks(joinLines(lines, i, j)) + '</p>');
    return j;
  }

  // ---- Block parser ----
  // The first rule that applies to a line decides. At the nesting limit quote
  // and item markers are plain paragraph text. Every block adds to one shared
  // builder, so nested blocks are never copied once per level.

  // Adds the HTML of `lines` to the builder `out`; `base` is the document line
  // number of the first line.
  function parseBlocks(lines, base, depth, out) {
    var nests = depth < MAX_NESTING;
    var i = 0;
    var first = true;
    while (i < lines.length) {
      if (isBlank(lines[i])) {
        i++;
        continue;
      }
      if (!first) out.add('\n');
      first = false;
      i = parseBlock(lines, i, base, depth, nests, out);
    }
  }

  // Adds the one block that starts at the non-blank line i; returns the line after it.
  function parseBlock(lines, i, base, depth, nests, out) {
    var line = lines[i];
    var fence = fenceParts(line);
    var h;
    var quoted;
    if (fence) return fencedCode(lines, i, fence, out);
    if (isThematicBreak(line)) {
      out.add('<hr>');
      return i + 1;
    }
    if ((h = matchHeading(line))) {
      heading(h, base + i, out);
      return i + 1;
    }
    if ((quoted = quotePrefix(line) >= 0) && nests) return blockquote(lines, i, base, depth, out);
    if (!quoted && isTableHeader(lines, i)) return table(lines, i, out);
    if (nests && matchItem(line)) return parseList(lines, i, base, depth, out);
    return paragraph(lines, i, nests, out);
  }

  // ---- Entry point ----

  function render(md) {
    var text = md == null ? '' : String(md);
    text = replaceEvery(replaceEvery(text, '\r\n', '\n'), '\r', '\n');
    var out = new Builder();
    parseBlocks(text.split('\n'), 0, 0, out);
    return out.result();
  }

  // The top-level blocks of `lines` (LF-free lines of a document from its line
  // `base` on), each on its own: `render` of the same lines is their HTML joined
  // by LF. Before each block after the first, `stopAt(i)` is asked with the
  // index in `lines` of the block's first line; true ends the run there. Gives
  // the blocks' HTML, their first lines and the line the run ended at (where the
  // next block would start, or past the last line), both counted from `base`.
  //
  // What the run reads is what lets a caller render only part of a document:
  // the blocks from a line on depend on nothing above it, and every block reads
  // no further than the line after the next block's first line (a paragraph
  // looks there for a table's separator line).
  function renderBlocks(lines, base, stopAt) {
    // The blocks are joined as `render` joins them and cut apart at the end: the
    // engine then keeps them as parts of one flat text, as it keeps the whole
    // render. (Kept as one string each, ten megabytes of blocks left the web
    // process well over 100 MiB larger.)
    var all = new Builder();
    var lengths = [];
    var starts = [];
    var i = 0;
    while (i < lines.length) {
      if (isBlank(lines[i])) {
        i++;
        continue;
      }
      if (lengths.length && stopAt && stopAt(i)) break;
      var out = new Builder();
      starts.push(base + i);
      i = parseBlock(lines, i, base, 0, true, out);
      var html = out.result();
      lengths.push(html.length);
      all.add(lengths.length > 1 ? '\n' + html : html);
    }
    var joined = all.result();
    joined.indexOf('<'); // joins the pieces: a part of it must not hold them all
    var blocks = [];
    for (var k = 0, at = 0; k < lengths.length; k++) {
      blocks.push(joined.slice(at, at + lengths[k]));
      at += lengths[k] + 1;
    }
    return { blocks: blocks, starts: starts, end: base + Math.min(i, lines.length) };
  }

  // ---- Counts ----
  // Counted over the raw source, syntax characters included. Each CJK code unit
  // is a word; other text counts maximal runs of word-run characters.

  function isCjk(c) {
    return (c >= 0x4e00 && c <= 0x9fa5) || (c >= 0x3040 && c <= 0x30ff);
  }

  function isWordRunChar(c) {
    return isWordChar(c) || c === 39 || c === 0x2019 || c === 45;
  }

  function stats(md) {
    var text = md == null ? '' : String(md);
    var words = 0;
    var inRun = false;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (isCjk(c)) {
        words++;
        inRun = false;
      } else if (isWordRunChar(c)) {
        if (!inRun) words++;
        inRun = true;
      } else {
        inRun = false;
      }
    }
    return { chars: text.length, words: words };
  }

  return Object.freeze({
    render: render, renderBlocks: renderBlocks, fenceParts: fenceParts, stats: stats, escapeHtml: escapeHtml,
  });
})();

// Node loads the same file for the tests and the benchmark.
if (typeof module !== 'undefined' && module.exports) module.exports = MD;
