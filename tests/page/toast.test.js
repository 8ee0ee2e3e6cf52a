// The short notice `toast`: shown for 1.6 s, gone 0.2 s later, driven by a fake clock.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage } = require('./harness');

const session = useBrowser();

// A page whose timers and animation frames move only when the test says so.
async function pageWithClock(fn) {
  const opened = await openPage(session.browser, { beforeLoad: (page) => page.clock.install({ time: 0 }) });
  await opened.page.clock.pauseAt(60000);
  try { return await fn(opened.page); } finally { await opened.context.close(); }
}

const state = (page) => page.evaluate(() => {
  const el = document.getElementById('toast');
  return { text: el.textContent, hidden: el.hidden, show: el.classList.contains('show') };
});

test('a notice appears on the next frame, stays 1.6 s and is hidden 0.2 s later', async () => {
  await pageWithClock(async (page) => {
    assert.deepEqual(await state(page), { text: '', hidden: true, show: false });
    await page.evaluate(() => toast('已保存'));
    assert.deepEqual(await state(page), { text: '已保存', hidden: false, show: false });
    await page.clock.runFor(20);
    assert.deepEqual(await state(page), { text: '已保存', hidden: false, show: true });
    await page.clock.runFor(1570); // 1590 ms after the call
    assert.equal((await state(page)).show, true);
    await page.clock.runFor(20); // 1610 ms: fading out
    assert.deepEqual(await state(page), { text: '已保存', hidden: false, show: false });
    await page.clock.runFor(180); // 1790 ms
    assert.equal((await state(page)).hidden, false);
    await page.clock.runFor(20); // 1810 ms
    assert.deepEqual(await state(page), { text: '已保存', hidden: true, show: false });
  });
});

test('a second notice replaces the text and counts its 1.6 s from its own call', async () => {
  await pageWithClock(async (page) => {
    await page.evaluate(() => toast('第一条'));
    await page.clock.runFor(1000);
    await page.evaluate(() => toast('第二条'));
    await page.clock.runFor(1590); // 2590 ms: the first notice's timers would have fired long ago
    assert.deepEqual(await state(page), { text: '第二条', hidden: false, show: true });
    await page.clock.runFor(20);
    assert.equal((await state(page)).show, false);
    await page.clock.runFor(200);
    assert.equal((await state(page)).hidden, true);
  });
});

test('a notice that arrives while the last one fades out comes back and stays its full time', async () => {
  await pageWithClock(async (page) => {
    await page.evaluate(() => toast('旧的'));
    await page.clock.runFor(1700); // fading, not yet hidden
    assert.deepEqual(await state(page), { text: '旧的', hidden: false, show: false });
    await page.evaluate(() => toast('新的'));
    await page.clock.runFor(20);
    assert.deepEqual(await state(page), { text: '新的', hidden: false, show: true });
    await page.clock.runFor(300); // past the old notice's removal time
    assert.deepEqual(await state(page), { text: '新的', hidden: false, show: true });
    await page.clock.runFor(1500); // 1820 ms after the second call
    assert.deepEqual(await state(page), { text: '新的', hidden: true, show: false });
  });
});

test('notice text is shown as typed, never as markup', async () => {
  await pageWithClock(async (page) => {
    const typed = '<b>粗体</b> & <img src=x onerror=alert(1)> &amp;';
    const seen = await page.evaluate((t) => {
      toast(t);
      const el = document.getElementById('toast');
      return { text: el.textContent, elements: el.children.length };
    }, typed);
    assert.deepEqual(seen, { text: typed, elements: 0 });
  });
});

test('the notice fades in from 8 px lower, centred above the bottom edge, and lets the pointer through', async () => {
  await pageWithClock(async (page) => {
    await page.evaluate(() => toast('已复制全文'));
    const before = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById('toast'));
      return { opacity: s.opacity, transform: s.transform };
    });
    assert.deepEqual(before, { opacity: '0', transform: 'matrix(1, 0, 0, 1, 0, 8)' });
    await page.clock.runFor(20);
    const placed = await page.evaluate(() => {
      const el = document.getElementById('toast');
      // The transitions really run: the notice is animated, not switched.
      const animated = el.getAnimations().map((a) => a.transitionProperty).sort();
      el.getAnimations().forEach((a) => a.finish());
      const s = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      return {
        animated, opacity: s.opacity, transform: s.transform, pointer: s.pointerEvents,
        bottomGap: innerHeight - r.bottom, centre: Math.round(r.left + r.width / 2 - innerWidth / 2),
        fontSize: s.fontSize, padding: s.padding, radius: s.borderRadius,
      };
    });
    assert.deepEqual(placed, {
      animated: ['opacity', 'transform'], opacity: '1', transform: 'matrix(1, 0, 0, 1, 0, 0)', pointer: 'none',
      bottomGap: 46, centre: 0, fontSize: '12.5px', padding: '8px 16px', radius: '8px',
    });
  });
});
