// View settings: the stored settings' keys, the view mode (`setMode`), the theme (`setTheme`) and zoom (`applyZoom`).

// Everything the page keeps in local storage, shared by all windows; values are text.
// When a key is absent:
//   theme          the system's preference ("dark" or "light")
//   mode           "split"
//   outline        shown; only "0" hides it
//   openMode       "tabs"
//   sidebar        shown; "1" once dismissed
//   dir            no folder: the sidebar's empty guide
//   sidebarWidth   the style sheet's 232 px
//   outlineWidth   the style sheet's 210 px
//   splitShare     editor and preview share the width equally
//   welcomeClosed  the welcome document is shown at start-up
const SETTING_KEYS = Object.freeze({
  theme: 'md-editor-theme',
  mode: 'md-editor-mode',
  outline: 'md-editor-outline',
  openMode: 'md-editor-open-mode',
  sidebar: 'md-editor-sb',
  dir: 'md-editor-dir',
  sidebarWidth: 'md-editor-sb-w',
  outlineWidth: 'md-editor-ol-w',
  splitShare: 'md-editor-split-pct',
  welcomeClosed: 'md-editor-welcome-closed',
});

const VIEW_MODES = ['edit', 'split', 'read'];
const THEMES = ['light', 'dark'];

// Storage can be unavailable (disabled, full); a setting then simply is not kept.
function readStoredSetting(key) {
  try {
    return localStorage.getItem(key);
  } catch (err) {
    console.error('读取设置失败：', key, err);
    return null;
  }
}

function writeStoredSetting(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    console.error('保存设置失败：', key, err);
  }
}

// `render` false: the caller renders the preview itself right after, before anything is painted.
function setMode(mode, render = true) {
  if (!VIEW_MODES.includes(mode)) return;
  state.mode = mode;
  document.getElementById('workspace').dataset.mode = mode;
  for (const button of document.querySelectorAll('#mode-seg button')) {
    button.classList.toggle('active', button.dataset.mode === mode);
  }
  writeStoredSetting(SETTING_KEYS.mode, mode);
  // The preview must be current the moment it becomes visible.
  if (render && mode !== 'edit') renderNow();
}

function setTheme(theme) {
  if (!THEMES.includes(theme)) return;
  state.theme = theme;
  document.documentElement.dataset.theme = theme;
  writeStoredSetting(SETTING_KEYS.theme, theme);
}

function toggleTheme() {
  setTheme(state.theme === 'dark' ? 'light' : 'dark');
}

function systemTheme() {
  return window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

// The zoom factor of this page, 0.8 to 1.6 in steps of 0.1. Never stored: each
// window zooms by itself and a reload starts again at 1.
let zoom = 1;

const ZOOM_MIN = 0.8;
const ZOOM_MAX = 1.6;
const EDITOR_FONT_PX = 13.5;
const PREVIEW_FONT_PX = 14.5;

// Sizes are computed from whole tenths so that 13.5 × 0.9 is 12.2, not 12.1 from
// binary rounding noise.
function zoomedSize(basePx) {
  const tenths = Math.round(zoom * 10);
  return Math.round(basePx * tenths) / 10;
}

function applyZoom(step) {
  if (step === 0) {
    zoom = 1;
  } else {
    const next = Math.round((zoom + step * 0.1) * 100) / 100;
    zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next));
  }
  // At 1 the style sheet's own sizes apply again. The highlight layer takes the
  // editor's size so its marks stay under the text; line heights are relative.
  const editorSize = zoom === 1 ? '' : `${zoomedSize(EDITOR_FONT_PX)}px`;
  const previewSize = zoom === 1 ? '' : `${zoomedSize(PREVIEW_FONT_PX)}px`;
  editorView.setFontSize(editorSize);
  const layer = document.getElementById('editor-hl');
  if (layer) layer.style.fontSize = editorSize;
  document.getElementById('preview').style.fontSize = previewSize;
  previewMetricsChanged();
}

function initViewControls() {
  for (const button of document.querySelectorAll('#mode-seg button')) {
    button.addEventListener('click', () => setMode(button.dataset.mode));
  }
  document.getElementById('btn-theme').addEventListener('click', () => toggleTheme());
}
