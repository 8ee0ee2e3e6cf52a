// Page-test harness: starts Debian's chromium through playwright-core and opens the
// real page files on a fixed origin, served from the source tree through request
// routing (no server), with the fake host API injected before the page's scripts.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const RENDERER_DIR = path.join(ROOT, 'src', 'renderer');
const APP_PARTS_DIR = path.join(RENDERER_DIR, 'app');
const STYLE_PARTS_DIR = path.join(RENDERER_DIR, 'style');
// The editor library that app.js and style.css start with (Debian's libjs-codemirror).
const CODEMIRROR_DIR = process.env.CODEMIRROR_DIR || '/usr/share/javascript/codemirror/lib';
const FAKE_HOST_SOURCE = fs.readFileSync(path.join(__dirname, 'fake-host-api.js'), 'utf8');
const { programVersion } = require('../program-version.js');

const ORIGIN = 'http://norvane.test';
const PAGE_URL = `${ORIGIN}/index.html`;
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
};

// app.js and style.css are assembled from the editor library's file and one file per
// component, in byte-wise file-name order, joined with a line break (as the build does; the
// build's script library is compacted first, which changes nothing of what it does).
function assemble(dir, extension) {
  const names = fs.readdirSync(dir)
    .filter((name) => name.endsWith(extension))
    .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const library = path.join(CODEMIRROR_DIR, `codemirror${extension}`);
  // The script library is wrapped so that it is evaluated on first use.
  const wrapped = extension === '.js'
    ? [path.join(RENDERER_DIR, 'library-wrap/before.js'), library, path.join(RENDERER_DIR, 'library-wrap/after.js')]
    : [library];
  const files = [...wrapped, ...names.map((name) => path.join(dir, name))];
  return files.map((file) => fs.readFileSync(file, 'utf8')).join('\n');
}

// Read fresh on every request so a test always sees the files as they are now.
function pageFile(urlPath) {
  const name = urlPath === '/' ? 'index.html' : decodeURIComponent(urlPath.slice(1));
  if (name === 'app.js') return assemble(APP_PARTS_DIR, '.js');
  if (name === 'style.css') return assemble(STYLE_PARTS_DIR, '.css');
  if (name.includes('/') || name.includes('\\') || name.startsWith('.')) return null;
  const file = path.join(RENDERER_DIR, name);
  return fs.existsSync(file) && fs.statSync(file).isFile() ? fs.readFileSync(file, 'utf8') : null;
}

// Playwright gives every launch a fresh, empty user-data-dir of its own and removes it on close.
async function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
}

async function serve(context) {
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) return route.abort('blockedbyclient'); // tests stay offline
    const body = pageFile(url.pathname);
    if (body === null) return route.fulfill({ status: 404, contentType: 'text/plain', body: 'not found' });
    const type = CONTENT_TYPES[path.extname(url.pathname === '/' ? '.html' : url.pathname)] || 'application/octet-stream';
    return route.fulfill({ status: 200, contentType: type, body });
  });
}

/**
 * Opens the page in a fresh browser context (own storage) and resolves to
 * { page, context, host, errors }.
 *   options.host        configuration of the fake host API (see fake-host-api.js)
 *   options.viewport    { width, height }, default 1380 x 880 like the main window
 *   options.beforeLoad  async (page, context) => {} run before navigation (clock, storage...)
 *   options.storage     { key: value } put into local storage before the page's scripts run
 */
async function openPage(browser, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || { width: 1380, height: 880 },
    colorScheme: options.colorScheme || 'light',
  });
  await serve(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err && err.message ? err.message : err)));
  await page.addInitScript({
    content: `window.__fakeHostConfig = ${JSON.stringify({ version: programVersion(), ...options.host })};\n${FAKE_HOST_SOURCE}`,
  });
  if (options.storage) {
    await page.addInitScript((entries) => {
      if (location.origin !== 'null' && !sessionStorage.getItem('__seeded')) {
        for (const [k, v] of entries) localStorage.setItem(k, v);
        sessionStorage.setItem('__seeded', '1');
      }
    }, Object.entries(options.storage));
  }
  if (options.beforeLoad) await options.beforeLoad(page, context);
  await page.goto(PAGE_URL, { waitUntil: 'load' });
  return { page, context, host: hostControl(page), errors };
}

// The test's handle on the fake host inside the page.
function hostControl(page) {
  return {
    send: (event, payload) => page.evaluate(([e, p]) => window.__fakeHost.send(e, p), [event, payload]),
    dragDrop: (payload) => page.evaluate((p) => window.__fakeHost.dragDrop(p), payload),
    calls: (cmd) => page.evaluate((c) => window.__fakeHost.calls(c), cmd),
    emitted: (event) => page.evaluate((e) => window.__fakeHost.emitted(e), event),
    log: () => page.evaluate(() => window.__fakeHost.log),
    title: () => page.evaluate(() => window.__fakeHost.title),
    titles: () => page.evaluate(() => window.__fakeHost.titles()),
    hold: (cmd) => page.evaluate((c) => window.__fakeHost.hold(c), cmd),
    release: (cmd, count) => page.evaluate(([c, n]) => window.__fakeHost.release(c, n === null ? undefined : n), [cmd, count === undefined ? null : count]),
    heldCount: (cmd) => page.evaluate((c) => window.__fakeHost.heldCount(c), cmd),
    closed: () => page.evaluate(() => window.__fakeHost.closed),
    listening: (event) => page.evaluate((e) => window.__fakeHost.listening(e), event),
    queueDialog: (p) => page.evaluate((x) => window.__fakeHost.queueDialog(x), p),
    setAnswer: (cmd, value) => page.evaluate(([c, v]) => window.__fakeHost.setAnswer(c, v), [cmd, value]),
    setFailure: (cmd, text) => page.evaluate(([c, t]) => window.__fakeHost.setFailure(c, t), [cmd, text]),
    readFile: (p) => page.evaluate((x) => window.__fakeHost.readFile(x), p),
    writeFile: (p, content) => page.evaluate(([x, c]) => window.__fakeHost.writeFile(x, c), [p, content]),
    clipboard: () => page.evaluate(() => window.__fakeHost.clipboard()),
  };
}

/**
 * Like openPage, but with the documents of the workspace running: after the page's
 * own start-up when there is one, otherwise set up here the way start-up does it,
 * with one blank untitled tab. The welcome document is off unless the test's
 * storage says otherwise.
 */
async function openWorkspace(browser, options = {}) {
  // A key given as null is left out, so the page starts as if it had never been stored.
  const storage = Object.fromEntries(Object.entries(Object.assign({ 'md-editor-welcome-closed': '1' }, options.storage))
    .filter(([, value]) => value !== null));
  const opened = await openPage(browser, Object.assign({}, options, { storage }));
  await opened.page.evaluate(() => {
    if (typeof boot === 'function') return;
    initWorkspace();
    const tab = makeTab({ text: '', eol: '\n' });
    state.tabs = [tab];
    state.activeKey = tab.key;
    setEditorText('', '\n');
    setDirty(false);
    updateFileLabel();
    renderTabs();
  });
  await opened.page.waitForFunction(() => state.tabs.length > 0 && state.activeKey !== null);
  return opened;
}

// ---------- Helpers for tests of the documents ----------

// Types into the editor the way a user does (focus, then key presses).
async function typeInEditor(page, text) {
  await page.focus('#editor');
  await page.keyboard.type(text);
}

// The in-page questions on screen, lowest first: { message, detail, buttons }.
function questions(page) {
  return page.evaluate(() => [...document.querySelectorAll('.modal-overlay')].map((o) => ({
    message: o.querySelector('.modal-message').textContent,
    detail: o.querySelector('.modal-detail') ? o.querySelector('.modal-detail').textContent : null,
    buttons: [...o.querySelectorAll('.modal-buttons button')].map((b) => b.textContent),
  })));
}

// Waits for the topmost question and presses its button with that label.
async function answer(page, label) {
  const exact = new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  const button = page.locator('.modal-overlay').last().locator('.modal-buttons button', { hasText: exact });
  await button.click();
}

// The three unsaved marks: status-bar badge, current tab's dot, title's "● ".
async function unsavedMarks(page) {
  return page.evaluate(() => ({
    badge: !document.getElementById('st-dirty').hidden,
    tab: Boolean(document.querySelector('#tabbar .tab.active.dirty')),
    title: window.__fakeHost.title.startsWith('● '),
  }));
}

// The tab bar as the user sees it: [label, active, dirty] per tab.
function tabLabels(page) {
  return page.evaluate(() => [...document.querySelectorAll('#tabbar .tab')].map((t) =>
    [t.querySelector('.tab-name').textContent, t.classList.contains('active'), t.classList.contains('dirty')]));
}

// From now on every notice the page shows is also kept in `window.__toasts`.
function recordToasts(page) {
  return page.evaluate(() => {
    window.__toasts = [];
    const show = toast;
    window.toast = (msg, ...rest) => { window.__toasts.push(String(msg)); show(msg, ...rest); };
  });
}

function toasts(page) {
  return page.evaluate(() => window.__toasts.slice());
}

// Resolves after two animation frames: a tab that was just shown has its caret
// and scroll offsets back by then.
function nextFrames(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Resolves when every pending host answer and timer of this turn has run.
function settle(page, ms = 30) {
  return page.waitForTimeout(ms);
}

// One browser for a test file, launched before its first test and closed after its last,
// with helpers that open a page (or the started workspace) in a fresh context and close it
// whatever the test does.
function useBrowser() {
  const { before, after } = require('node:test');
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser.close(); });
  const within = (open) => async (options, fn) => {
    const opened = await open(browser, options);
    try { return await fn(opened); } finally { await opened.context.close(); }
  };
  const withPage = within(openPage);
  // Like withPage, and the page must have raised no uncaught error by the end.
  const withCleanPage = (options, fn) => withPage(options, async (opened) => {
    const result = await fn(opened);
    require('node:assert/strict').deepEqual(opened.errors, []);
    return result;
  });
  return { get browser() { return browser; }, withPage, withCleanPage, withWorkspace: within(openWorkspace) };
}

// One browser and one page for a whole test file whose tests each set up what they read;
// resolves through getters once the file's first test starts: { page, errors }.
function useSharedPage(options = {}) {
  const { before, after } = require('node:test');
  let browser;
  let opened;
  before(async () => {
    browser = await launchBrowser();
    opened = await openPage(browser, options);
  });
  after(async () => { await browser.close(); });
  return { get page() { return opened.page; }, get errors() { return opened.errors; } };
}

module.exports = {
  ORIGIN, PAGE_URL, RENDERER_DIR, launchBrowser, useBrowser, useSharedPage, openPage, openWorkspace, assemble, pageFile,
  typeInEditor, questions, answer, unsavedMarks, tabLabels, recordToasts, toasts, nextFrames, settle,
};
