// Notice: the short message at the bottom of the window that confirms a finished action (`toast`).

const toastEl = document.getElementById('toast');
let toastFadeTimer = 0;
let toastHideTimer = 0;

// A notice the user must be able to read (a failure, a warning) stays longer.
const TOAST_LONG_MS = 6000;

function toast(msg, shownMs) {
  toastEl.textContent = String(msg);
  toastEl.hidden = false;
  // A frame callback left over from an earlier call must not bring back a notice
  // that has already been put away.
  const show = () => { if (!toastEl.hidden) toastEl.classList.add('show'); };
  // Let the browser see the element once without `show`, so the fade-in runs
  // instead of the notice popping up at full opacity. While the page still starts, its first
  // frame is that look (reading a size now would force the page's first layout inside the script).
  if (pageStillParsing()) {
    requestAnimationFrame(() => requestAnimationFrame(show));
  } else {
    void toastEl.offsetHeight;
    requestAnimationFrame(show);
  }
  clearTimeout(toastFadeTimer);
  clearTimeout(toastHideTimer);
  toastFadeTimer = setTimeout(() => {
    toastEl.classList.remove('show');
    toastHideTimer = setTimeout(() => { toastEl.hidden = true; }, 200);
  }, shownMs > 0 ? shownMs : 1600);
}
