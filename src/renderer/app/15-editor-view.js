// The editor as the rest of the page uses it (`editorView`): the text area for ordinary documents and, for a long one, a CodeMirror view, behind the text area's own few names.

// A text area lays out its whole text before it shows any of it (about 1 s per MB here),
// measures everything after the caret again on every key (1.5 to 1.8 ms per KB of it: 0.4 s a
// key at the start of 230 KB) and holds some 20 times the text in memory. CodeMirror lays out
// only the lines in view: 10 MB show within 0.1 s and a key costs a few ms at any size
// (bench/editor-engine). Below 64 K characters the text area's key stays under about 50 ms with
// the caret mid-text, and its behaviour is the one the page was built on; a document loaded
// from there on goes to CodeMirror. One that an edit takes there moves with that edit (below);
// one that shrinks stays in CodeMirror while it is edited, so an editor never flips back and
// forth around the threshold, and goes back to the text area when it is loaded again.
const LARGE_EDITOR_FROM = 65536;

// After start-up, the long-document view is made (about 50 ms, its first measuring included)
// while nothing waits for it.
const LARGE_EDITOR_PREPARE_MS = 1000;

// A held text's document is built a part of its lines at a time, in short tasks, while its stand-in
// shows its top: made whole at once, ten megabytes took 60 to 120 ms in one task (its line
// objects), and all windows waited.
const LARGE_EDITOR_PART_CHARS = 65536;
const LARGE_EDITOR_PART_MS = 8;

// The keys CodeMirror handles itself: moving, selecting and deleting as in a text field. Undo,
// redo, Tab and Enter are the page's own (62-editor-keys.js), as they are for the text area,
// and CodeMirror's further commands (delete line, indent, …) are left out: the text area has none.
const LARGE_EDITOR_KEYS = {
  Left: 'goCharLeft', Right: 'goCharRight', Up: 'goLineUp', Down: 'goLineDown',
  End: 'goLineRight', Home: 'goLineLeft', PageUp: 'goPageUp', PageDown: 'goPageDown',
  Delete: 'delCharAfter', Backspace: 'delCharBefore', 'Shift-Backspace': 'delCharBefore',
  'Ctrl-A': 'selectAll', 'Ctrl-Home': 'goDocStart', 'Ctrl-End': 'goDocEnd',
  'Ctrl-Left': 'goGroupLeft', 'Ctrl-Right': 'goGroupRight',
  'Ctrl-Backspace': 'delGroupBefore', 'Ctrl-Delete': 'delGroupAfter',
  Enter: (cm) => cm.replaceSelection('\n'),
};

// Events the page listens to on the editor, as CodeMirror reports them; any other type is the
// DOM event on CodeMirror's box.
const LARGE_EDITOR_EVENTS = { input: 'changes', select: 'cursorActivity', scroll: 'scroll', keydown: 'keydown', contextmenu: 'contextmenu' };

// The text area itself: its element, for what only an element has (its box, style, class).
const editorEl = document.getElementById('editor');

const editorView = {
  area: editorEl,
  // The long-document view, made when the first long document comes, and whether it holds the
  // document now.
  made: null,
  large: false,
  // The width the view last measured its lines for.
  largeViewWidth: 0,
  // A long text loaded while a plain copy of its first screen stands in for the editor: the view
  // takes it only once that screen has been painted (making the view and its first layout cost a
  // frame or more), or at once when anything needs more of the view than the text and its top.
  pending: null,
  pendingCaret: 0,
  // The pending text's document as far as built: { text, doc, at (where the text not in it starts) }.
  building: null,
  // Characters of a part, and the time a task spends building parts (a test may move both).
  partChars: LARGE_EDITOR_PART_CHARS,
  partMs: LARGE_EDITOR_PART_MS,
  // Documents from this many characters go to the long-document view (a test may move it).
  largeFrom: LARGE_EDITOR_FROM,
  listeners: [],
  // The view's text, joined once per change: the page reads it several times per key.
  textCache: null,

  // The view, with a pending text put in first.
  get cm() {
    if (this.pending !== null) this.takePending();
    return this.made;
  },

  get value() {
    if (!this.large) return this.area.value;
    if (this.pending !== null) return this.pending;
    if (this.textCache === null) this.textCache = this.cm.getValue();
    return this.textCache;
  },

  // Whether the editor's text differs from `text`; for the long-document view without joining its
  // lines when the lengths already differ (a key in 10 MB: a join is tens of ms).
  differsFrom(text) {
    if (!this.large) return this.area.value !== text;
    const cm = this.cm;
    const last = cm.lastLine();
    if (cm.indexFromPos({ line: last, ch: cm.getLine(last).length }) !== text.length) return true;
    return this.value !== text;
  },

  // Line and column (1-based, in UTF-16 units) of the selection's start.
  caretPlace() {
    if (this.large && this.pending === null) {
      const from = this.cm.getCursor('from');
      return { line: from.line + 1, column: from.ch + 1 };
    }
    const text = this.value;
    const pos = this.selectionStart || 0;
    let line = 1;
    for (let i = text.indexOf('\n'); i !== -1 && i < pos; i = text.indexOf('\n', i + 1)) line++;
    const lineStart = pos === 0 ? 0 : text.lastIndexOf('\n', pos - 1) + 1;
    return { line, column: pos - lineStart + 1 };
  },

  // Loading a document: the editor for its size takes it, with a fresh undo history.
  set value(text) {
    const large = text.length >= this.largeFrom;
    const hadFocus = this.hasFocus();
    this.pending = null;
    this.building = null;
    if (large && firstScreenHeld()) {
      this.holdPending(text);
      return;
    }
    if (large) {
      this.prepare();
      this.area.value = '';
      this.textCache = null;
      this.cm.swapDoc(new CodeMirror.Doc(text));
      // The view joins its lines with "\n": without a CR in it, that join is the text itself,
      // and keeping this string spares a second copy of megabytes.
      if (text.indexOf('\r') < 0) this.textCache = text;
    } else {
      if (this.cm) this.cm.swapDoc(new CodeMirror.Doc(''));
      this.area.value = text;
    }
    this.areaText = large ? '' : text;
    if (large !== this.large) this.showLargeView(large, hadFocus);
  },

  // The stand-in shows the text's top meanwhile; the focus comes back with the stand-in's end.
  holdPending(text) {
    // As the view will give it back: its lines joined with "\n".
    const joined = text.indexOf('\r') < 0 ? text : text.replace(/\r\n?/g, '\n');
    this.area.value = '';
    this.areaText = '';
    this.textCache = joined;
    this.pending = joined;
    this.pendingCaret = 0;
    this.large = true;
    this.area.classList.add('behind-large-editor');
    if (this.made) this.made.getWrapperElement().parentNode.classList.add('editor-large-off');
  },

  // The view (made if it was not) takes the held text, its document finished first, with the caret
  // where it was put meanwhile.
  takePending() {
    if (this.pending === null) return;
    const text = this.pending;
    const doc = this.buildPending(() => true);
    this.pending = null;
    this.building = null;
    this.prepare();
    this.made.swapDoc(doc);
    this.textCache = text;
    const caret = this.made.posFromIndex(this.pendingCaret);
    this.made.setSelection(caret, caret, { scroll: false });
    this.showLargeView(true, false);
  },

  // Builds the pending text's document on from where it stands, one part of its lines and more for
  // as long as `more()` allows; answers the document once it holds the whole text, else null. The
  // lines are added at the end as changes, which the view does not see and which leave no undo step.
  buildPending(more) {
    const text = this.pending;
    let b = this.building;
    let built = false;
    if (!b || b.text !== text) {
      const end = lineEndFrom(text, this.partChars);
      b = this.building = { text, doc: new CodeMirror.Doc(text.slice(0, end)), at: end };
      built = true;
    }
    const { doc } = b;
    while (b.at < text.length && (!built || more())) {
      built = true;
      // From a line break on: its split starts with the empty rest of the last line.
      const end = lineEndFrom(text, b.at + this.partChars);
      const last = doc.lastLine();
      doc.replaceRange(text.slice(b.at, end).split('\n'), CodeMirror.Pos(last, doc.getLine(last).length));
      b.at = end;
    }
    if (b.at < text.length) return null;
    doc.clearHistory();
    return doc;
  },

  // Makes the view if it was not; a text held meanwhile stays held.
  prepare() {
    if (!this.made) this.makeLargeView();
  },

  // A key that came while the view was out of sight went to another element; given the keys
  // since, the view handles it as its own (its keys and the page's), as if it had been pressed there.
  takeKey(e) {
    if (!this.large || !this.made.hasFocus()) return;
    const field = this.made.getInputField();
    if (e.target === field) return;
    this.made.triggerOnKeyDown(new Proxy(e, {
      get: (event, name) => {
        if (name === 'target') return field;
        const value = event[name];
        return typeof value === 'function' ? value.bind(event) : value;
      },
    }));
  },

  makeLargeView() {
    // Out of sight but laid out while the text area holds the document, so that coming back
    // needs no new measuring of the view.
    const box = document.createElement('div');
    box.className = 'editor-large editor-large-off';
    this.area.after(box);
    this.made = CodeMirror(box, {
      value: '', mode: null, lineWrapping: true, tabSize: 4,
      keyMap: LARGE_EDITOR_KEYS, dragDrop: false, spellcheck: false, autocorrect: false,
      readOnly: this.area.readOnly, configureMouse: () => ({ addNew: false }),
    });
    this.made.getWrapperElement().style.fontSize = this.area.style.fontSize; // the zoom
    // The joined text follows an edit of one change without joining the lines again (tens of ms
    // at ten megabytes); anything more is joined again when next read. ('changes' comes after the
    // whole operation, before the page's own listeners, which are added after this one.)
    this.made.on('changes', (cm, changes) => {
      this.textCache = this.textCache !== null && changes.length === 1 ? textWithChange(this.textCache, cm, changes[0]) : null;
    });
    for (const [type, fn, options] of this.listeners) this.listenToLargeView(type, fn, options);
    // The view measures its lines for the width it has: a splitter, the window or a pane shown
    // again (read mode hides it) give it another. A new height alone (the find bar opening or
    // closing) wraps no line again: the view only fills the height it has, where a refresh would
    // estimate every line's height anew (~20 ms at ten megabytes). A text still pending is measured
    // when the view takes it: taken here, it would be laid out in the very frame its stand-in is
    // there to spare.
    new ResizeObserver((entries) => {
      if (!this.large || this.pending !== null) return;
      const width = entries[entries.length - 1].contentRect.width;
      if (width === this.largeViewWidth) this.made.setSize();
      else this.made.refresh();
      this.largeViewWidth = width;
    }).observe(box);
  },

  showLargeView(large, focus) {
    this.large = large;
    // A text taken from a stand-in before the view was ever made leaves no view to hide.
    if (this.made) this.made.getWrapperElement().parentNode.classList.toggle('editor-large-off', !large);
    this.area.classList.toggle('behind-large-editor', large);
    if (focus) this.focus({ preventScroll: true });
  },

  hasFocus() {
    if (this.pending !== null) return false;
    return this.large ? this.cm.hasFocus() : document.activeElement === this.area;
  },

  addEventListener(type, fn, options) {
    this.area.addEventListener(type, fn, options);
    this.listeners.push([type, fn, options]);
    if (this.made) this.listenToLargeView(type, fn, options);
  },

  listenToLargeView(type, fn, options) {
    const event = LARGE_EDITOR_EVENTS[type];
    if (!event) {
      this.made.getWrapperElement().addEventListener(type, fn, options);
      return;
    }
    // CodeMirror's own handling of a key or a menu comes after these and is skipped when one
    // of them prevents the default, as the text area's is.
    this.made.on(event, (cm, e) => {
      if (this.large) fn(event === 'changes' || event === 'cursorActivity' || event === 'scroll' ? new Event(type) : e);
    });
  },

  // ---------- Selection, in offsets of the text ----------

  get selectionStart() {
    if (this.pending !== null) return this.pendingCaret;
    return this.large ? this.cm.indexFromPos(this.cm.getCursor('from')) : this.area.selectionStart;
  },

  get selectionEnd() {
    if (this.pending !== null) return this.pendingCaret;
    return this.large ? this.cm.indexFromPos(this.cm.getCursor('to')) : this.area.selectionEnd;
  },

  get selectionDirection() {
    if (!this.large) return this.area.selectionDirection;
    const head = this.cm.getCursor('head');
    return CodeMirror.cmpPos(head, this.cm.getCursor('anchor')) < 0 ? 'backward' : 'forward';
  },

  // Like the text area's, it does not scroll the view.
  setSelectionRange(start, end, direction) {
    if (this.pending !== null && start === end) {
      this.pendingCaret = start;
      return;
    }
    if (!this.large) {
      this.area.setSelectionRange(start, end, direction);
      return;
    }
    const from = this.cm.posFromIndex(start);
    const to = this.cm.posFromIndex(end);
    if (direction === 'backward') this.cm.setSelection(to, from, { scroll: false });
    else this.cm.setSelection(from, to, { scroll: false });
  },

  // Runs `fn`; what it changes in the long-document view is drawn once, at its end.
  batch(fn) {
    if (this.large) this.cm.operation(fn);
    else fn();
  },

  select() {
    if (this.large) this.cm.execCommand('selectAll');
    else this.area.select();
  },

  // ---------- Scrolling and size ----------

  // A pending text is shown from its top.
  get scrollTop() {
    if (this.pending !== null) return 0;
    return this.large ? this.cm.getScrollInfo().top : this.area.scrollTop;
  },

  set scrollTop(top) {
    if (this.pending !== null && top === 0) return;
    if (this.large) this.cm.scrollTo(null, top);
    else this.area.scrollTop = top;
  },

  get scrollLeft() {
    return this.large ? this.cm.getScrollInfo().left : this.area.scrollLeft;
  },

  set scrollLeft(left) {
    if (this.large) this.cm.scrollTo(left, null);
    else this.area.scrollLeft = left;
  },

  // A pending text has no lines laid out yet: nothing to scroll.
  get scrollHeight() {
    if (this.pending !== null) return 0;
    return this.large ? this.cm.getScrollInfo().height : this.area.scrollHeight;
  },

  get clientHeight() {
    if (this.pending !== null) return 0;
    return this.large ? this.cm.getScrollInfo().clientHeight : this.area.clientHeight;
  },

  scrollTo(options) {
    if (this.large) this.cm.scrollTo(null, options.top);
    else this.area.scrollTo(options);
  },

  getBoundingClientRect() {
    return (this.large ? this.cm.getWrapperElement() : this.area).getBoundingClientRect();
  },

  // The editor's own element (the text area, or the long-document view's box) holds `node`.
  contains(node) {
    return node === this.area || Boolean(this.cm && this.cm.getWrapperElement().contains(node));
  },

  // Top of the visual line that holds `offset`, in the text's own coordinates (without the
  // top padding); null for the text area, which the caller measures on its own copy.
  lineTopAt(offset) {
    if (!this.large) return null;
    const pad = parseFloat(getComputedStyle(this.area).paddingTop) || 0;
    return Math.max(0, this.cm.charCoords(this.cm.posFromIndex(offset), 'local').top - pad);
  },

  setFontSize(size) {
    this.area.style.fontSize = size;
    if (!this.cm) return;
    this.cm.getWrapperElement().style.fontSize = size;
    this.cm.refresh();
  },

  // ---------- Focus and editing ----------

  focus(options) {
    if (this.large) this.cm.focus();
    else this.area.focus(options);
  },

  get readOnly() {
    return this.area.readOnly;
  },

  set readOnly(held) {
    this.area.readOnly = held;
    if (this.cm) this.cm.setOption('readOnly', held);
  },

  // Replaces the selection with `text` as one step of the editor's undo history.
  insertText(text) {
    // Not "+input", the origin of typing, which CodeMirror joins with the typing just before.
    if (this.large) this.cm.replaceSelection(text, null, 'insert');
    else insertAreaText(this.area, text);
  },

  // Deletes [start, end) as one step of the undo history.
  deleteRange(start, end) {
    if (!this.large) {
      deleteAreaRange(this.area, start, end);
      return;
    }
    this.cm.replaceRange('', this.cm.posFromIndex(start), this.cm.posFromIndex(end));
  },

  // The engine's undo, redo, cut and copy. The long-document view keeps its own history; cut
  // and copy act on the selection it keeps ready in its input field.
  runCommand(command) {
    this.focus();
    if (this.large && (command === 'undo' || command === 'redo')) this.cm[command]();
    else document.execCommand(command);
  },

  // Marks the find query's occurrences in the view's lines as they are drawn, and the chosen
  // one (its offset, or -1); null takes the marks away. The text area has its layer for that.
  // The same query keeps its overlay (a new one draws every line in view again) and only the
  // chosen mark moves, all in one drawing.
  showFindMarks(query, activeStart) {
    if (!this.cm) return;
    const keep = this.large && !!query && query === this.findOverlayQuery;
    this.cm.operation(() => {
      if (this.findActive) this.findActive.clear();
      this.findActive = null;
      if (!keep) {
        if (this.findOverlay) this.cm.removeOverlay(this.findOverlay);
        this.findOverlay = null;
        this.findOverlayQuery = null;
        if (!this.large || !query) return;
        this.findOverlay = findOverlay(query);
        this.findOverlayQuery = query;
        this.cm.addOverlay(this.findOverlay);
      }
      if (activeStart >= 0) {
        const from = this.cm.posFromIndex(activeStart);
        const to = this.cm.posFromIndex(activeStart + query.length);
        this.findActive = this.cm.markText(from, to, { className: 'find-hit-active' });
      }
    });
  },

  findOverlay: null,
  findOverlayQuery: null,
  findActive: null,

  // ---------- A document grown to the threshold while edited ----------

  // The text area's text after its last edit (the text before the next one) and its last scroll
  // place, both known without laying it out; and whether an input method is composing in it.
  areaText: '',
  areaScroll: 0,
  composing: false,

  watchGrowth() {
    const area = this.area;
    area.addEventListener('scroll', () => { this.areaScroll = area.scrollTop; }, { passive: true });
    area.addEventListener('compositionstart', () => { this.composing = true; });
    area.addEventListener('compositionend', () => {
      this.composing = false;
      this.areaEdited();
    });
    area.addEventListener('input', (e) => { if (!e.isComposing) this.areaEdited(); });
  },

  // After each edit of the text area, before the page's own input handlers. An edit that takes
  // the text to the threshold moves it to the long-document view at once: the text area has not
  // laid the edit out yet, and after a large paste that layout alone would take seconds. A
  // composition moves only once it is committed, with the composed text.
  areaEdited() {
    if (this.large || this.composing) return;
    const text = this.area.value;
    if (text.length >= this.largeFrom) this.moveGrownText(this.areaText, text);
    else this.areaText = text;
  },

  // The long-document view takes the text as the text area had it before the edit, then the edit
  // as its first undo step: the edit can be undone there, and redone. (The engine's undo history
  // of the text area before that cannot be read, so it stays behind.) Selection, the region in
  // view, focus and the page's unsaved state stay as they are.
  moveGrownText(before, after) {
    const area = this.area;
    const { selectionStart, selectionEnd, selectionDirection } = area;
    const hadFocus = document.activeElement === area;
    this.prepare();
    const doc = new CodeMirror.Doc(before);
    const [from, to, inserted] = changedRange(before, after);
    // What the edit replaced was selected, as far as can be told: undo selects it again.
    doc.setSelection(doc.posFromIndex(from), doc.posFromIndex(to));
    doc.replaceRange(inserted, doc.posFromIndex(from), doc.posFromIndex(to), 'grow');
    // Its page listeners wait until the view holds the document: the text area's input event
    // that brought it here goes on to them.
    this.cm.swapDoc(doc);
    this.textCache = null;
    this.areaText = '';
    area.value = '';
    this.showLargeView(true, false);
    // The region in view stays; the caret comes into it if the edit took it out. Lines not drawn
    // yet have estimated heights: as one operation, the view settles with the caret in it.
    if (after.length <= GROWN_MEASURE_CHARS) this.measureAllLines();
    this.cm.operation(() => {
      this.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
      this.cm.scrollTo(null, this.areaScroll);
      this.cm.scrollIntoView(null, GROWN_CARET_MARGIN);
    });
    if (hadFocus) this.cm.focus();
    // The find marks of the text area's layer would show through until the next render.
    if (findQueryActive()) highlightEditorLayer();
  },

  // Every line drawn once measures it. The margin goes back without the refresh that setting it
  // does, which would forget the heights again.
  measureAllLines() {
    const margin = this.cm.getOption('viewportMargin');
    this.cm.setOption('viewportMargin', Infinity);
    this.cm.options.viewportMargin = margin;
  },
};

// Pixels kept between the caret and the view's edge when a grown document moves.
const GROWN_CARET_MARGIN = 40;

// Up to this length a grown document's lines are all measured when it moves (once, 110 to 170 ms
// at the threshold in WebKitGTK, where a key in the text area costs 25 to 40 ms), so the view
// shows the very lines the text area showed instead of jumping by hundreds of pixels; after a
// larger paste the lines above the view keep estimated heights and the caret is brought into view.
const GROWN_MEASURE_CHARS = 2 * LARGE_EDITOR_FROM;

// Where the line holding `offset` ends: its line break, or the text's end.
function lineEndFrom(text, offset) {
  const end = text.indexOf('\n', offset);
  return end < 0 ? text.length : end;
}

// `text`, the view's text before its one change `change`, with that change made.
function textWithChange(text, cm, change) {
  const at = cm.indexFromPos(change.from);
  return text.slice(0, at) + change.text.join('\n') + text.slice(at + change.removed.join('\n').length);
}

// Where `after` differs from `before`: the range [from, to) of `before` that `inserted` replaced,
// the shortest one.
function changedRange(before, after) {
  const { head, tail } = commonEnds(before, after);
  return [head, before.length - tail, after.slice(head, after.length - tail)];
}


// A line's occurrences of `query`, found the way the find bar counts them (case folded, one
// after the other); a query never holds a line break, so lines can be searched one by one.
function findOverlay(query) {
  const folded = foldCase(query);
  let lineSeen = null;
  let lineFolded = '';
  return {
    token(stream) {
      if (stream.string !== lineSeen) {
        lineSeen = stream.string;
        lineFolded = foldCase(lineSeen);
      }
      const line = lineFolded;
      const at = line.indexOf(folded, stream.pos);
      if (at === stream.pos) {
        stream.pos += folded.length;
        return 'find-hit';
      }
      if (at < 0) stream.skipToEnd();
      else stream.pos = at;
      return null;
    },
  };
}
