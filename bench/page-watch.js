'use strict';
// Snippets the real-window benchmarks run in the page.

// A heartbeat that records the longest gap between two timer turns, i.e. how long the main
// thread was blocked (read `window.__stall.max`).
const WATCH_STALLS = `
  window.__stall = { max: 0, last: performance.now() };
  clearInterval(window.__stallTimer);
  window.__stallTimer = setInterval(() => {
    const now = performance.now();
    window.__stall.max = Math.max(window.__stall.max, now - window.__stall.last);
    window.__stall.last = now;
  }, 10);`;

// Resolves once the next frame has been painted.
const NEXT_PAINT = 'new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))';

module.exports = { WATCH_STALLS, NEXT_PAINT };
