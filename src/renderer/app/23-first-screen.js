// Start-up with a long launch file: its first screen is painted before the text area has laid out the whole text (`holdFirstScreen`).

// A text area lays out all of its text before it can paint anything (here 1.3 ms per KB or
// more: 230 KB keep the window blank for a third of a second or longer), and the first frame
// needs none of it. So while start-up loads a long launch file the text area stays out of the
// layout (its value is already the whole text, which everything else reads) and a plain copy of
// its first lines stands in its place, in the same metrics, until the first frame has been
// painted; right after it the text area takes over. The preview likewise puts in only its first
// screen before that frame and the rest in parts after it.
const FIRST_SCREEN_FROM_CHARS = 20000; // shorter texts lay out within a frame or two
const FIRST_SCREEN_MAX_CHARS = 16000;

const firstScreen = {
  el: null, // made when first needed, beside the text area
  armed: false,
  held: false,
  released: Promise.resolve(),
};

// Start-up arms it while it waits for a launch file: the next text loaded into the editor gets the stand-in.
function holdFirstScreen(arm) {
  firstScreen.armed = arm;
}

function firstScreenHeld() {
  return firstScreen.held;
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

// Called with each text loaded into the editor, before it is put in and rendered.
function standInForEditor(text) {
  // A later text: the copy no longer shows what the editor holds.
  releaseFirstScreen();
  if (!firstScreen.armed) return;
  firstScreen.armed = false;
  if (text.length < FIRST_SCREEN_FROM_CHARS) return;
  if (!firstScreen.el) {
    firstScreen.el = document.createElement('div');
    firstScreen.el.id = 'editor-first-screen';
    firstScreen.el.className = 'editor-first-screen';
    firstScreen.el.setAttribute('aria-hidden', 'true');
    editorEl.before(firstScreen.el);
  }
  firstScreen.el.textContent = firstScreenText(text);
  firstScreen.el.style.fontSize = editorEl.style.fontSize;
  firstScreen.el.hidden = false;
  editorEl.classList.add('held-for-first-screen');
  firstScreen.held = true;
  firstScreen.released = new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(() => {
      releaseFirstScreen();
      resolve();
    }, 0));
  });
}

function releaseFirstScreen() {
  if (!firstScreen.held) return;
  firstScreen.held = false;
  editorEl.classList.remove('held-for-first-screen');
  firstScreen.el.hidden = true;
  firstScreen.el.textContent = '';
}

// Resolves once the text area is in place again (at once when it never left).
function firstScreenReleased() {
  return firstScreen.released;
}
