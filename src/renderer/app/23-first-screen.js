// A long text loaded into the editor (the launch file, a file opened later, a tab shown from its top): its first screen is painted before the text area has laid out the whole text (`holdFirstScreen`).

// A text area lays out all of its text before it can paint anything (here 1.3 ms per KB or
// more: 230 KB keep the window blank for a third of a second or longer), and the first frame
// needs none of it. So while a long text is loaded (at start-up, the launch file; later, a
// document shown from its top) the text area stays out of the layout (its value is already the
// whole text, which everything else reads) and a plain copy of its first lines stands in its
// place, in the same metrics, until the first frame has been painted; right after it the text
// area takes over. The long-document editor is made (at start-up), takes the text and lays out
// its lines only then too: all that kept a launch file's first frame back by 40 to 100 ms. From
// that frame on it builds the text's lines in short tasks, and takes over once it holds them all
// (a task of its own for a long text). The preview likewise puts in only its first screen before
// that frame and the rest in parts after it; at start-up beside the editor, even that first
// screen only right after the frame (20-workspace.js). A key, a click or the wheel meanwhile
// brings the editor back at once.
const FIRST_SCREEN_FROM_CHARS = 20000; // shorter texts lay out within a frame or two
const FIRST_SCREEN_MAX_CHARS = 16000;

const firstScreen = {
  el: null, // made when first needed, beside the text area
  armed: false,
  armedAtStartUp: false, // armed by start-up for the launch file
  atStartUp: false, // the stand-in shown is the launch file's
  held: false,
  hold: null, // the latest stand-in, which its own frame ends
  hadFocus: false, // the text area had the keys when it left the layout
  released: Promise.resolve(),
};

// Start-up arms it while it waits for a launch file (`atStartUp`), and each path that shows a
// document from its top arms it right before: the next text loaded into the editor gets the
// stand-in. A view further down, or find marks (they take the text area's box), need the laid-out
// text area at once. The launch file's own open arms it again on its way in: it stays start-up's.
function holdFirstScreen(arm, atStartUp = false) {
  firstScreen.armedAtStartUp = arm && (atStartUp || (firstScreen.armed && firstScreen.armedAtStartUp));
  firstScreen.armed = arm;
}

function firstScreenHeld() {
  return firstScreen.held;
}

// Whether the stand-in now shown is the launch file's (the renderer and the engine are still cold).
function firstScreenAtStartUp() {
  return firstScreen.held && firstScreen.atStartUp;
}

// More lines than the window shows at once: at start-up (zoom 1) a line is 23 px high.
function firstScreenLines() {
  return Math.ceil(window.innerHeight / 18);
}

// Characters of preview HTML that fill the window's height (as headings, lists and text).
function firstScreenPreviewChars() {
  return window.innerHeight * 6;
}

// The text's first lines, as many as fill the window, and no more than a bound (one long line).
function firstScreenText(text) {
  let end = 0;
  for (let n = firstScreenLines(); n > 0 && end < FIRST_SCREEN_MAX_CHARS; n--) {
    const next = text.indexOf('\n', end);
    if (next < 0) return text.slice(0, FIRST_SCREEN_MAX_CHARS);
    end = next + 1;
  }
  return text.slice(0, Math.min(end - 1, FIRST_SCREEN_MAX_CHARS));
}

// Called with each text loaded into the editor, before it is put in and rendered. Answers whether
// the text is shown from its top with no find marks to place (a long one got the stand-in).
function standInForEditor(text) {
  const armed = firstScreen.armed;
  const atStartUp = firstScreen.armedAtStartUp;
  firstScreen.armed = false;
  firstScreen.armedAtStartUp = false;
  if (!armed || text.length < FIRST_SCREEN_FROM_CHARS || findQueryActive()) {
    // The copy, if still shown, no longer shows what the editor holds.
    releaseFirstScreen();
    return false;
  }
  showFirstScreenCopy(text);
  firstScreen.atStartUp = atStartUp;
  const hold = { afterFrame: [] };
  firstScreen.hold = hold;
  firstScreen.released = new Promise((resolve) => {
    const afterFrame = () => {
      const work = hold.afterFrame.splice(0);
      for (const w of work) w();
      // What that work put in (the preview's first screen, laid out cold) gets a frame of its own:
      // with the editor's taking over in the same frame it came tens of ms later.
      if (work.length > 0 && firstScreen.hold === hold && firstScreen.held) {
        requestAnimationFrame(() => setTimeout(afterFrame, 0));
        return;
      }
      handOverFirstScreen(hold, resolve);
    };
    requestAnimationFrame(() => setTimeout(afterFrame, 0));
  });
  return true;
}

// Runs `work` in the task right after the stand-in's frame, before the editor takes over (the
// stand-in still held then, unless a key, a click or the wheel took it away meanwhile); the editor
// takes over a frame later.
function afterFirstScreenFrame(work) {
  firstScreen.hold.afterFrame.push(work);
}

// After the stand-in's frame: the long-document editor builds the held text's lines a part at a
// time, then takes over. A key, a click or anything that needs the view meanwhile takes the text
// at once, whole; another text loaded ends this hand-over.
function handOverFirstScreen(hold, resolve) {
  let built = false;
  let tasks = 0;
  const step = () => {
    const mine = firstScreen.hold === hold;
    if (mine && editorView.pending !== null && !built) {
      const until = performance.now() + editorView.partMs;
      built = editorView.buildPending(() => performance.now() < until) !== null;
      tasks++;
      // A text built within one task is taken in it; after several, the view's taking it (an
      // estimate of every line's height) gets a task of its own.
      if (!built || tasks > 1) {
        setTimeout(step, 0);
        return;
      }
    }
    if (mine) releaseFirstScreen();
    resolve();
  };
  step();
}

function showFirstScreenCopy(text) {
  if (!firstScreen.el) makeFirstScreen();
  // A stand-in still shown for the text before stays: the text area skips that text's layout too.
  if (!firstScreen.held) {
    firstScreen.hadFocus = editorView.hasFocus();
    // The text area comes back at the scroll position it left the layout with: the top, where a
    // text with a stand-in is shown from. Its old text is laid out, so this costs nothing.
    if (!pageStillParsing()) editorView.scrollTop = 0;
    editorEl.classList.add('held-for-first-screen');
    firstScreen.el.hidden = false;
    firstScreen.held = true;
  }
  firstScreen.el.textContent = firstScreenText(text);
  firstScreen.el.style.fontSize = editorEl.style.fontSize;
}

function makeFirstScreen() {
  firstScreen.el = document.createElement('div');
  firstScreen.el.id = 'editor-first-screen';
  firstScreen.el.className = 'editor-first-screen';
  firstScreen.el.setAttribute('aria-hidden', 'true');
  firstScreen.el.addEventListener('mousedown', placeCaretFromFirstScreen);
  // The copy does not scroll: the editor comes back for the wheel's next turn.
  firstScreen.el.addEventListener('wheel', releaseFirstScreen, { passive: true });
  // A key pressed meanwhile needs the editor: it comes back before the key is handled.
  window.addEventListener('keydown', keyDuringFirstScreen, true);
  editorEl.before(firstScreen.el);
}

function releaseFirstScreen() {
  if (!firstScreen.held) return;
  firstScreen.held = false;
  editorView.takePending();
  editorEl.classList.remove('held-for-first-screen');
  firstScreen.el.hidden = true;
  firstScreen.el.textContent = '';
  // An engine that takes the focus from an element out of the layout gives it back here, and
  // with it the text area's selection; a text area that kept it passes it to the long-document
  // editor that now holds the text.
  const focus = document.activeElement;
  if (firstScreen.hadFocus && (!focus || focus === document.body || focus === editorEl)) editorView.focus({ preventScroll: true });
}

function keyDuringFirstScreen(e) {
  if (!firstScreen.held) return;
  releaseFirstScreen();
  editorView.takeKey(e);
}

// A click on the copy puts the caret where it would have gone in the text area: the copy holds
// the text's first characters in the same metrics, so its offsets are the text's.
function placeCaretFromFirstScreen(e) {
  if (e.button !== 0) {
    releaseFirstScreen();
    return;
  }
  const at = document.caretRangeFromPoint(e.clientX, e.clientY);
  const offset = at && firstScreen.el.contains(at.startContainer) ? at.startOffset : null;
  e.preventDefault();
  releaseFirstScreen();
  editorView.focus({ preventScroll: true });
  if (offset !== null) editorView.setSelectionRange(offset, offset);
  updateCursor();
}

// Resolves once the text area is in place again (at once when it never left).
function firstScreenReleased() {
  return firstScreen.released;
}
