// The long-document editor library (assembled between this file and after.js) is evaluated
// when the page first names `CodeMirror`, not with the page's scripts: a long launch file's
// editor is made only after its first frame, and evaluating the library up front kept that
// frame (and the first frame of any launch file) back by some 10 ms; only its parse is left there.
Object.defineProperty(window, 'CodeMirror', {
  configurable: true,
  get() {
    delete window.CodeMirror;
    (function () {
