// Editor workspace, document half: `state`, the editor and its live preview, the unsaved mark and the status bar.

const state = {
  path: null,
  name: null,
  dirty: false,
  eol: '\n',
  // The file starts with a UTF-8 byte-order mark, which a save writes back.
  bom: false,
  mode: 'split',
  theme: 'light',
  lastSaved: '',
  dir: null,
  openMode: 'tabs',
  tabs: [],
  activeKey: null,
};

const previewEl = document.getElementById('preview');
const stFile = document.getElementById('st-file');
const stDirty = document.getElementById('st-dirty');
const stWords = document.getElementById('st-words');
const stChars = document.getElementById('st-chars');
const stCursor = document.getElementById('st-cursor');

const RENDER_DELAY_MS = 80;
const RENDER_SLICE_MS = 8; // rendering work per task before the window gets its turn again
const SLICED_LOAD_FROM_CHARS = 500000; // a text loaded from its top renders the rest of it in slices
const FIRST_SCREENS_SPLIT_CHARS = 16384; // text rendered before a loaded text's first frame (behind the stand-in, at most)
// The user's own number format for the counts, made on first use: making it loads the locale's
// data (6 to 10 ms), and a long launch file's first frame shows no counts yet.
const countFormat = {
  numbers: null,
  format(n) {
    if (!this.numbers) this.numbers = new Intl.NumberFormat();
    return this.numbers.format(n);
  },
};
let renderTimer = 0;
let renderFrame = 0;
// A loaded text's render waiting for the frame that shows the editor (`renderFirstScreensNow`).
let restAfterFirstScreen = null;
// A loaded text whose words are being counted ahead of its render (`countLoadedText`).
let loadedTextCounted = null;
const COUNT_PART_CHARS = 262144;
// What the preview was last rendered from (21-preview-source.js); null: nothing yet. `loading`: a
// loaded text's first screens are shown and the rest is being rendered.
const previewSource = { now: null, loading: false };
let workspaceReady = false;

// ---------- Unsaved mark ----------

function setDirty(d) {
  const flag = Boolean(d);
  if (state.dirty === flag) return;
  state.dirty = flag;
  showDirtyMarks();
}

// Puts `state.dirty` on every mark at once: the status-bar badge, the window
// title and the current tab. Also used after a save answer, when the bridge has
// already cleared the title's mark on its own and the marks must agree again.
function showDirtyMarks() {
  stDirty.hidden = !state.dirty;
  try {
    api.setDirty(state.dirty);
  } catch (err) {
    console.error('workspace: cannot mark the window title', err);
  }
  const tab = currentTab();
  if (tab) tab.dirty = state.dirty;
  renderTabs();
}

function updateFileLabel() {
  stFile.textContent = state.name || '未命名';
  stFile.title = state.path || '尚未保存到磁盘';
}

// ---------- Editor text ----------

// Loads a text as the clean baseline; callers set the path, name and mark.
function setEditorText(text, eol, bom) {
  const value = text === undefined || text === null ? '' : String(text);
  const fromTop = standInForEditor(value);
  editorView.value = value;
  state.eol = eol === '\r\n' ? '\r\n' : '\n';
  state.bom = bom === true;
  state.lastSaved = value;
  // The launch file too, whatever its length: at start-up a whole render is cold and slow.
  if (fromTop && (value.length >= SLICED_LOAD_FROM_CHARS || firstScreenAtStartUp())) renderFirstScreensNow();
  else renderNow();
  updateCursor();
  scrollPanesToTop();
}

// Both panes go to the top without either scroll moving the other; the second
// reset catches a layout that only settles in the next frame.
function scrollPanesToTop() {
  scrollSyncUi.lock = true;
  // While the page still starts (the launch file opened from the start-up facts) nothing was laid
  // out or scrolled yet: writing the offsets now would force the page's first layout inside the
  // script, and more after it, instead of one in the first frame.
  if (!pageStillParsing()) {
    editorView.scrollTop = 0;
    previewEl.scrollTop = 0;
  }
  requestAnimationFrame(() => {
    editorView.scrollTop = 0;
    previewEl.scrollTop = 0;
    requestAnimationFrame(() => {
      scrollSyncUi.lock = false;
    });
  });
}

function onEditorInput() {
  setDirty(editorView.differsFrom(state.lastSaved));
  scheduleRender();
  updateCursor();
  if (findQueryActive()) collectMatches();
}

function findQueryActive() {
  const bar = document.getElementById('findbar');
  const field = document.getElementById('find-input');
  return Boolean(bar && !bar.hidden && field && field.value !== '');
}

// ---------- Render pipeline ----------

// A burst of keystrokes renders once, after the last; the keystroke itself never waits,
// nor does the frame that shows it: the delay starts from that frame. (In a document of
// megabytes that frame comes later than the delay after an edit, and a render counted from
// the key held the typed character off the screen for seconds.) Only the blocks around the
// change are rendered again (21-preview-source.js), in slices short enough to keep every
// window responsive when that is much; a key pressed meanwhile starts it over.
function scheduleRender() {
  cancelPendingRender();
  renderFrame = requestAnimationFrame(() => {
    renderFrame = 0;
    renderTimer = setTimeout(renderInSlices, RENDER_DELAY_MS);
  });
}

function cancelPendingRender() {
  cancelAnimationFrame(renderFrame);
  renderFrame = 0;
  clearTimeout(renderTimer);
  renderTimer = 0;
  restAfterFirstScreen = null;
  loadedTextCounted = null;
}

function renderInSlices() {
  renderTimer = 0;
  const text = editorView.value;
  let job = null;
  try {
    job = startSourceUpdate(previewSource.now, text);
  } catch (err) {
    showRenderError(err, text);
    return;
  }
  renderRestInSlices(job, text);
}

// A long text loaded and shown from its top, or a launch file with the editor's first-screen
// stand-in: the first screens need only the first blocks (rendering ten megabytes at once froze
// every window for most of a second; rendering a launch file of a few hundred kilobytes whole held
// its first frame back by a cold 25 ms or more). Those are rendered and shown at once; the rest
// follows in slices after the frame that shows the editor (`previewSettled` waits for it). An
// edit, another text loaded or a render of the whole meanwhile starts over from nothing rendered.
function renderFirstScreensNow() {
  cancelPendingRender();
  previewSource.now = null;
  // The launch file's first frame beside the editor shows the editor's text and the status bar; the
  // preview, still empty, gets its first screen in the frame after. Laid out cold (each font's
  // first use, tables), that first screen would hold the document's frame back by tens of ms.
  // Read mode shows nothing but the preview: there it comes in the first frame.
  if (firstScreenAtStartUp() && state.mode !== 'read') {
    const waiting = {};
    restAfterFirstScreen = waiting;
    previewSource.loading = true;
    afterFirstScreenFrame(() => {
      if (restAfterFirstScreen === waiting) renderFirstScreens();
    });
    return;
  }
  renderFirstScreens();
}

function renderFirstScreens() {
  restAfterFirstScreen = null;
  const text = editorView.value;
  const first = previewFillFirst();
  let job = null;
  try {
    job = startSourceUpdate(null, text, FIRST_SCREENS_SPLIT_CHARS);
    // The first run renders the text split ahead, several screens. Behind the editor's stand-in
    // the preview's first part is one window: runs of about that much go on only until their
    // blocks fill it (a cold render of more held the launch file's first frame back). A fence
    // left open at the top makes one block of all the rest: that block comes in slices like the rest.
    const windowOnly = firstScreenHeld();
    if (windowOnly) job.split = Math.min(first, FIRST_SCREENS_SPLIT_CHARS);
    const until = performance.now() + RENDER_SLICE_MS;
    const short = () => job.blocks.length === 0 || (windowOnly && job.offset < FIRST_SCREENS_SPLIT_CHARS &&
      blocksLength(job.blocks, 0, job.blocks.length) < first);
    runSourceUpdate(job, () => short() && (!job.fence || performance.now() < until));
    job.split = Math.max(job.split, SOURCE_SPLIT_CHARS);
  } catch (err) {
    showRenderError(err, text);
    return;
  }
  if (job.done) {
    showRender(job, text);
    return;
  }
  let count = 0;
  for (let size = 0; count < job.blocks.length && size < first; count++) size += job.blocks[count].length;
  const blocks = job.blocks.slice(0, count);
  previewSource.loading = true;
  replaceWholePreview(blocks.join('\n'), blocks);
  startPreviewGrowth(job, blocks);
  updateOutline();
  restAfterFirstScreen = job;
  // Rendering the rest before the editor's first frame would hold that frame back.
  firstScreenReleased().then(() => {
    if (restAfterFirstScreen !== job) return;
    renderFrame = requestAnimationFrame(() => {
      renderFrame = 0;
      restAfterFirstScreen = null;
      renderRestInSlices(job, text);
    });
  });
  // The status bar would show the document before until the last slice: its counts come first,
  // counted in short tasks of their own (the whole text's words take ~90 ms at ten megabytes).
  countLoadedText(text);
}

// Counts the words of a loaded text a part at a time (a line break ends every word, so parts cut
// at line breaks add up to the whole count) and shows them, unless its render is done or another
// render began meanwhile. It starts once the text's first screen is painted: a task queued before
// that frame holds it back (at start-up also by making the number format, ~10 ms).
function countLoadedText(text) {
  loadedTextCounted = text;
  let at = 0;
  let words = 0;
  const step = () => {
    if (loadedTextCounted !== text || !previewSource.loading || previewSource.now !== null) return;
    const until = performance.now() + RENDER_SLICE_MS;
    while (at < text.length && performance.now() < until) {
      const end = lineEndFrom(text, at + COUNT_PART_CHARS);
      words += MD.stats(text.slice(at, end)).words;
      at = end;
    }
    if (at < text.length) setTimeout(step, 0);
    else showStats(text.length, words);
  };
  requestAnimationFrame(() => setTimeout(step, 0));
}

function renderRestInSlices(job, text) {
  // The blocks, the preview and the outline each get a task of their own: in ten megabytes
  // reading the editor's text, putting blocks in the windowed preview and the outline's ten
  // thousand headings each take a frame or two.
  const later = (step) => {
    renderTimer = setTimeout(() => {
      renderTimer = 0;
      step();
    }, 0);
  };
  const slice = () => {
    const until = performance.now() + RENDER_SLICE_MS;
    try {
      if (!runSourceUpdate(job, () => performance.now() < until)) {
        growLoadedPreview(job);
        later(slice);
        return;
      }
    } catch (err) {
      showRenderError(err, text);
      return;
    }
    later(() => {
      showRenderedBlocks(job, text);
      followEditorAfterGrowth();
      later(afterRender);
    });
  };
  later(slice);
}

function renderNow() {
  // A render of the current text makes a pending one pointless; a preview still coming in
  // parts was to follow the editor once whole, and this render does that in its place.
  const growing = previewSource.loading;
  cancelPendingRender();
  const text = editorView.value;
  let job = null;
  try {
    job = startSourceUpdate(previewSource.now, text);
    runSourceUpdate(job);
  } catch (err) {
    showRenderError(err, text);
    return;
  }
  showRender(job, text);
  if (growing) followEditorAfterGrowth();
}

function showRender(job, text) {
  showRenderedBlocks(job, text);
  afterRender();
}

function showRenderedBlocks(job, text) {
  const source = job.source;
  previewSource.now = source;
  if (!takeGrownPreview(job)) showPreviewBlocks(source.blocks, source.htmlLength, job.change);
  showStats(text.length, source.words);
  compactPreviewSourceSoon();
}

function showRenderError(err, text) {
  previewSource.now = null;
  const why = err && err.message !== undefined ? err.message : err;
  replaceWholePreview('<p style="color:#d14343">渲染出错：' + MD.escapeHtml(String(why)) + '</p>', null);
  updateStats(text);
  afterRender();
}

function afterRender() {
  updateOutline();
  // The new preview content has lost the find marks.
  if (findQueryActive()) {
    highlightEditorLayer();
    highlightPreview();
  }
  previewSource.loading = false;
  settlePreview();
}

// ---------- Status bar ----------

function updateStats(text) {
  const s = MD.stats(text === undefined ? editorView.value : text);
  showStats(s.chars, s.words);
}

function showStats(chars, words) {
  stWords.textContent = countFormat.format(words) + ' 字';
  stChars.textContent = countFormat.format(chars) + ' 字符';
}

// Line and column of the selection's start, counted in UTF-16 units.
function updateCursor() {
  const { line, column } = editorView.caretPlace();
  stCursor.textContent = '第 ' + line + ' 行, 第 ' + column + ' 列';
}

// ---------- Set-up ----------

// Registers the workspace's handlers once; `boot` calls it before it loads the first document.
function initWorkspace() {
  if (workspaceReady) return;
  workspaceReady = true;
  editorView.addEventListener('input', onEditorInput);
  for (const type of ['keyup', 'click', 'select']) editorView.addEventListener(type, updateCursor);
  api.onCommand(handleCommand);
  api.onCloseConfirm(confirmClose);
  guardPage();
  initTabBar();
}
