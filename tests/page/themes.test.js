// Light and dark themes: the custom properties on the root element and the rules that read them.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useSharedPage } = require('./harness');

const opened = useSharedPage();

const FONT_UI = '"Segoe UI", "Microsoft YaHei UI", "Microsoft YaHei", system-ui, sans-serif';
const FONT_MONO = '"Cascadia Code", "JetBrains Mono", Consolas, "Courier New", monospace';

// property: [light, dark]
const PROPERTIES = {
  '--bg': ['#ffffff', '#1b1c1f'],
  '--bg-soft': ['#f7f8fa', '#202226'],
  '--bg-toolbar': ['#fbfbfc', '#1e2024'],
  '--bg-hover': ['#eef1f5', '#2a2d33'],
  '--bg-active': ['#e3e9f2', '#32363d'],
  '--border': ['#e4e7ec', '#2e3238'],
  '--border-strong': ['#d3d8e0', '#3b4048'],
  '--text': ['#1f2329', '#e6e8ec'],
  '--text-dim': ['#6b7280', '#9aa3ae'],
  '--text-faint': ['#9aa1ac', '#6f7782'],
  '--accent': ['#2f6feb', '#4f8ef7'],
  '--accent-soft': ['#e8f0ff', '#1e2c44'],
  '--accent-text': ['#ffffff', '#ffffff'],
  '--code-bg': ['#f2f4f7', '#262a30'],
  '--code-block-bg': ['#f6f8fa', '#22252a'],
  '--quote-bar': ['#d0d7e2', '#3d434c'],
  '--shadow': ['0 8px 28px rgba(15, 23, 42, .14)', '0 8px 28px rgba(0, 0, 0, .5)'],
  '--shadow-sm': ['0 1px 2px rgba(15, 23, 42, .06)', '0 1px 2px rgba(0, 0, 0, .3)'],
  '--font-ui': [FONT_UI, FONT_UI],
  '--font-mono': [FONT_MONO, FONT_MONO],
};

// Sets the root's data-theme (null removes it) and reads the properties and a few
// rules that use them, resolved to what the browser paints.
function readTheme(theme) {
  return opened.page.evaluate(([t, names]) => {
    const root = document.documentElement;
    if (t === null) root.removeAttribute('data-theme'); else root.setAttribute('data-theme', t);
    document.getAnimations().forEach((a) => a.finish()); // colour changes ease in over 0.12 s
    const rootStyle = getComputedStyle(root);
    const probe = document.createElement('div');
    document.body.append(probe);
    const resolve = (name) => { probe.style.color = `var(${name})`; return getComputedStyle(probe).color; };
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    const result = {
      props: Object.fromEntries(names.map((n) => [n, rootStyle.getPropertyValue(n).trim()])),
      colours: Object.fromEntries(['--bg', '--bg-toolbar', '--bg-active', '--text', '--text-dim', '--text-faint', '--accent']
        .map((n) => [n, resolve(n)])),
      body: [css('body', 'backgroundColor'), css('body', 'color'), css('body', 'fontFamily')],
      toolbar: css('.toolbar', 'backgroundColor'),
      statusbar: [css('.statusbar', 'backgroundColor'), css('.statusbar', 'color')],
      activeSegment: [css('#mode-seg .active', 'backgroundColor'), css('#mode-seg .active', 'color')],
      saveButton: css('#btn-save', 'color'),
      toast: [css('#toast', 'backgroundColor'), css('#toast', 'color')],
    };
    probe.remove();
    return result;
  }, [theme, Object.keys(PROPERTIES)]);
}

for (const [label, attribute, dark] of [
  ['light', 'light', false],
  ['dark', 'dark', true],
  ['a missing attribute', null, false],
  ['an unknown value', 'solarized', false],
  ['a differently cased "Dark"', 'Dark', false],
  ['an empty value', '', false],
]) {
  test(`${label} gives the ${dark ? 'dark' : 'light'} theme`, async () => {
    const seen = await readTheme(attribute);
    const expected = Object.fromEntries(Object.entries(PROPERTIES).map(([n, v]) => [n, v[dark ? 1 : 0]]));
    assert.deepEqual(seen.props, expected);

    const c = seen.colours;
    assert.deepEqual(seen.body.slice(0, 2), [c['--bg'], c['--text']]);
    assert.equal(seen.body[2], FONT_UI);
    assert.equal(seen.toolbar, c['--bg-toolbar']);
    assert.deepEqual(seen.statusbar, [c['--bg-toolbar'], c['--text-faint']]);
    assert.equal(seen.saveButton, c['--accent']);
    // The active segment sits on the page colour in light, on the pressed colour in dark.
    assert.deepEqual(seen.activeSegment, [dark ? c['--bg-active'] : c['--bg'], c['--accent']]);
    // The notice looks the same in both themes.
    assert.deepEqual(seen.toast, ['rgba(28, 32, 38, 0.92)', 'rgb(255, 255, 255)']);
  });
}
