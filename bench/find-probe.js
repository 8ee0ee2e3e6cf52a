// In-page probes of the find benchmarks (headless Chromium and the real window): how long an
// action blocks, when the next frame is painted, and how long the find work it starts runs.
'use strict';

// Runs in the page (as a function, or as its source text in the real window).
function installProbe() {
  window.benchFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // Runs `action`; gives how long it blocked and how long until the next frame after it was painted.
  window.benchTime = async (action) => {
    await window.benchFrame();
    const t0 = performance.now();
    action();
    const t1 = performance.now();
    await window.benchFrame();
    return [t1 - t0, performance.now() - t0];
  };
  const busy = () => findUi.pendingMarks || findUi.previewFollow || (typeof foldAhead !== 'undefined' && foldAhead.timer) ||
    (typeof findManyUi !== 'undefined' && (findManyUi.timer || findManyUi.readTimer));
  const settle = async () => {
    while (busy()) await new Promise((resolve) => setTimeout(resolve, 10));
    await window.benchFrame();
  };
  // Runs `action` once the find marks are all built; gives the time until they are again and
  // painted, the longest task meanwhile (Chromium only; tasks under 50 ms are not seen), the
  // longest stall of a 10 ms heartbeat (rendering included) and the handler's own time.
  // `restore` then sets up the next run.
  window.benchUntilIdle = async (action, restore) => {
    await settle();
    const tasks = [0];
    let seen = null;
    if (typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes.includes('longtask')) {
      seen = new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push(e.duration); });
      seen.observe({ type: 'longtask' });
    }
    await window.benchFrame();
    const stall = { max: 0, last: performance.now() };
    const beat = setInterval(() => {
      const now = performance.now();
      stall.max = Math.max(stall.max, now - stall.last);
      stall.last = now;
    }, 10);
    const t0 = performance.now();
    action();
    const handler = performance.now() - t0;
    await window.benchFrame();
    const painted = performance.now() - t0;
    await settle();
    const total = performance.now() - t0;
    await new Promise((resolve) => setTimeout(resolve, 100));
    clearInterval(beat);
    if (seen) seen.disconnect();
    if (restore) restore();
    return [total, Math.max(...tasks), Math.max(stall.max, performance.now() - stall.last), handler, painted];
  };
}

module.exports = { installProbe };
