'use strict';
// In the page: checked at every frame, the first frame that shows the launch file (its name in
// the status bar, its text in the editor) and the first one that shows the text area itself
// laid out (it may stay out of the layout for the first frame) and the first one whose preview
// holds the document's first screen; each time taken right after
// that frame was painted; also the first frame of all (before the document, when the engine
// painted the bare markup first) and whether the welcome text was ever in the editor.
// The test variant puts it into the page at document start (the file named by
// NORVANE_TEST_PAGE_SCRIPT), so that a document already in the very first frame is caught in
// that frame; a build without that gets it through the control socket once the page's scripts
// ran, a frame or more late (`late` says so).
function launchWatch(base) {
  if (location.protocol !== 'norvane:' || window.__launchWatch) return;
  const watch = { seen: {}, welcome: false, late: !!document.getElementById('st-file') };
  window.__launchWatch = watch;
  watch.done = new Promise((resolve) => {
    const check = () => {
      const firstFrame = !watch.framed;
      watch.framed = true;
      const e = document.getElementById('editor');
      const name = document.getElementById('st-file');
      if (e && name) {
        // The editor's text, whichever editor holds it (a long document goes to its own view).
        const text = typeof editorView === 'object' ? editorView.value : e.value;
        if (text.startsWith('# 欢迎使用')) watch.welcome = true;
        if (!watch.seen.text && name.textContent === base && text.length > 0) {
          watch.seen.text = Date.now();
          setTimeout(() => {
            watch.seen.painted = Date.now();
            if (firstFrame) watch.seen.frame = watch.seen.painted;
          }, 0);
        }
        const preview = document.getElementById('preview');
        if (watch.seen.text && !watch.previewIn && preview && preview.firstElementChild) {
          watch.previewIn = true;
          setTimeout(() => { watch.seen.preview = Date.now(); }, 0);
        }
        if (watch.seen.text && !watch.editorIn && e.getClientRects().length > 0) {
          watch.editorIn = true;
          setTimeout(() => { watch.seen.editor = Date.now(); }, 0);
        }
        if (watch.editorIn && watch.previewIn) {
          setTimeout(resolve, 0);
          return;
        }
      }
      if (firstFrame) setTimeout(() => { watch.seen.frame = watch.seen.frame || Date.now(); }, 0);
      requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

// The watch as a script for the page, for the launch file named `base`.
const launchWatchScript = (base) => `(${launchWatch})(${JSON.stringify(base)});`;

module.exports = { launchWatchScript };
