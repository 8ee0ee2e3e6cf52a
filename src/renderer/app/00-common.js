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

// In `list` sorted in ascending order (of each entry's `key` when one is given), the index of the
// last entry at or below `value` (-1 when none is).
function lastAtOrBelow(list, value, key) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((key === undefined ? list[mid] : list[mid][key]) <= value) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// Common head and tail of two texts, compared a piece at a time (each comparison is the engine's
// own); the tail never overlaps the head.
function commonEnds(a, b) {
  const most = Math.min(a.length, b.length);
  let head = 0;
  for (let step = 4096; head < most;) {
    const n = Math.min(step, most - head);
    if (a.startsWith(b.slice(head, head + n), head)) {
      head += n;
      step *= 2;
    } else if (n > 16) {
      step = n >> 2;
    } else {
      while (head < most && a.charCodeAt(head) === b.charCodeAt(head)) head++;
      break;
    }
  }
  const room = most - head;
  let tail = 0;
  for (let step = 4096; tail < room;) {
    const n = Math.min(step, room - tail);
    if (a.endsWith(b.slice(b.length - tail - n, b.length - tail), a.length - tail)) {
      tail += n;
      step *= 2;
    } else if (n > 16) {
      step = n >> 2;
    } else {
      while (tail < room && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail++;
      break;
    }
  }
  return { head, tail };
}

// True while the page's own scripts still run at load: nothing has been laid out or scrolled yet.
function pageStillParsing() {
  return document.readyState === 'loading';
}
