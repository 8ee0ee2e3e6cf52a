// Helpers every component may use. The files of this folder are joined into one classic
// script that shares one global scope: README.md beside them says what that scope holds.

// Runs a menu, toolbar or shortcut action; a failure that reaches here has no notice of its
// own, so it goes to the console rather than vanishing as an unhandled rejection.
function runUserAction(action) {
  try {
    const result = action();
    if (result && typeof result.then === 'function') {
      result.then(undefined, (err) => console.error('操作失败：', err));
    }
  } catch (err) {
    console.error('操作失败：', err);
  }
}

// In `items` sorted by their `key`, the index of the last one whose key is at or below
// `value` (0 when none is).
function lastIndexAtOrBelow(items, key, value) {
  let lo = 0;
  let hi = items.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (items[mid][key] <= value) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}
