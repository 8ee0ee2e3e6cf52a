// Links in the preview: no link ever navigates the page; only web addresses with a host reach
// the host, in their normalised form; in-page links scroll the preview.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, PAGE_URL } = require('./harness');
const { withPanes, loadDoc } = require('./panes-fixture');

const session = useBrowser();

// Link text, its target as written in the document, and what reaches the host (null: nothing).
const LINKS = [
  ['web', 'http://example.com/a?b=1#c', 'http://example.com/a?b=1#c'],
  ['secure', 'https://example.com/path', 'https://example.com/path'],
  ['capitals', 'HTTPS://Example.COM/Docs', 'https://example.com/Docs'],
  ['mixed', 'Http://example.com', 'http://example.com/'],
  ['relative', 'docs/readme.md', null],
  ['rooted', '/etc/passwd', null],
  ['mail', 'mailto:someone@example.com', null],
  ['file', 'file:///C:/Windows/win.ini', null],
  ['script', 'javascript:alert(1)', null],
  ['fragment', '#somewhere', null],
  ['nohost', 'https://', null],
];

test('each kind of link: what reaches the host, and the page never navigates', async () => {
  await withPanes(session.browser, {}, async ({ page, context, host }) => {
    await loadDoc(page, LINKS.map(([text, target]) => `[${text}](${target})`).join('\n\n'));
    for (const [text, , expected] of LINKS) {
      const before = (await host.calls('open_external')).length;
      await page.click(`#preview a:text-is("${text}")`);
      await page.waitForTimeout(30);
      const calls = (await host.calls('open_external')).slice(before).map((c) => c.args.url);
      assert.deepEqual(calls, expected === null ? [] : [expected], text);
    }
    assert.equal(page.url(), PAGE_URL);
    assert.equal(context.pages().length, 1);
  });
});

test('a middle click or a drag of a link hands nothing on and is cancelled', async () => {
  await withPanes(session.browser, {}, async ({ page, context, host }) => {
    await loadDoc(page, '[web](https://example.com/) and [![pic](data:image/gif;base64,R0lGODlhAQABAAAAACw=)](https://example.com/img)\n\nplain words');
    await page.click('#preview a:text-is("web")', { button: 'middle' });
    await page.waitForTimeout(100);
    assert.deepEqual(await host.calls('open_external'), []);
    assert.equal(context.pages().length, 1);
    assert.equal(page.url(), PAGE_URL);

    const cancelled = await page.evaluate(() => {
      const link = document.querySelector('#preview a');
      const img = document.querySelector('#preview a img');
      const fire = (target, event) => !target.dispatchEvent(event);
      return {
        auxclick: fire(link, new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 })),
        dragLink: fire(link.firstChild, new DragEvent('dragstart', { bubbles: true, cancelable: true })),
        dragImage: fire(img, new DragEvent('dragstart', { bubbles: true, cancelable: true })),
        // Outside links the preview's own behaviour stays.
        plainText: fire(document.querySelector('#preview p:last-child').firstChild,
          new DragEvent('dragstart', { bubbles: true, cancelable: true })),
      };
    });
    assert.deepEqual(cancelled, { auxclick: true, dragLink: true, dragImage: true, plainText: false });
  });
});

test('an in-page link scrolls the preview to its target, and one without a target does nothing', async () => {
  await withPanes(session.browser, {}, async ({ page, host }) => {
    await loadDoc(page, `[down](#target)\n\n[gone](#missing)\n\n${'filler\n\n'.repeat(200)}the end`);
    // The renderer gives no element an id; one is given here to have a target.
    await page.evaluate(() => { document.querySelector('#preview p:last-child').id = 'target'; });
    await page.click('#preview a:text-is("gone")');
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.getElementById('preview').scrollTop), 0);
    await page.click('#preview a:text-is("down")');
    await page.waitForFunction(() => {
      const preview = document.getElementById('preview');
      const gap = document.getElementById('target').getBoundingClientRect().top - preview.getBoundingClientRect().top;
      return Math.abs(gap) < 2 || preview.scrollTop >= preview.scrollHeight - preview.clientHeight - 1;
    });
    assert.deepEqual(await host.calls('open_external'), []);
    assert.equal(page.url(), PAGE_URL);
  });
});
