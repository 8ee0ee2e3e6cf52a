// Start-up (`boot`): registers every component's handlers, restores the stored settings and shows the first document.

// Each component registers its handlers once. One that fails is reported and the
// rest still start, so a fault in one panel does not leave the window without a
// document.
function setUpComponents() {
  const setUps = [
    // Before the page's own input handlers: a document grown to the threshold moves first.
    ['editor', () => editorView.watchGrowth()],
    ['workspace', () => initWorkspace()],
    ['preview window', () => initPreviewWindow()],
    ['find', () => initFind()],
    ['outline', () => initOutline()],
    ['preview links', () => initPreviewLinks()],
    ['scroll sync', () => initScrollSync()],
    ['context menus', () => initContextMenus()],
    ['editor keys', () => initEditorKeys()],
    ['shortcuts', () => initShortcuts()],
    ['splitters', () => initSplitters()],
    ['sidebar', () => initSidebarControls()],
    ['toolbar', () => initToolbar()],
    ['open modes', () => initOpenModes()],
  ];
  for (const [name, setUp] of setUps) {
    try {
      setUp();
    } catch (err) {
      console.error(`启动失败（${name}）：`, err);
    }
  }
}

// One start-up step; a failure is reported and start-up goes on with the next.
async function bootStep(name, step) {
  try {
    await step();
  } catch (err) {
    console.error(`启动失败（${name}）：`, err);
  }
}

function storedChoice(key, allowed, fallback) {
  const value = readStoredSetting(key);
  return allowed.includes(value) ? value : fallback;
}

function storedOpenMode() {
  return storedChoice(SETTING_KEYS.openMode, ['tabs', 'windows'], 'tabs');
}

async function startOpenMode() {
  let mode = storedOpenMode();
  try {
    const answer = await api.getOpenMode();
    const asked = answer && answer.mode;
    if (asked === 'tabs' || asked === 'windows') mode = asked;
  } catch (err) {
    // The stored or default mode applies.
  }
  // As coming from the host: applying the mode at start never moves documents.
  await setOpenMode(mode, true);
}

function restoreSplitShare() {
  const share = Number(readStoredSetting(SETTING_KEYS.splitShare));
  if (!(share > 0.15 && share < 0.85)) return;
  // Fixed the way the splitter fixes it, so a later drag simply takes over.
  document.getElementById('editor-pane').style.flex = `0 0 ${(share * 100).toFixed(2)}%`;
}

// A document that a page command ("open-external", a drop) brought in while start-up
// waited for the host is already the window's document; the welcome text must not
// replace it.
function documentArrivedDuringBoot() {
  return state.tabs.length > 0 || Boolean(state.path);
}

// How long after the page's load an announced start-up file may take to be announced;
// the host sends it right after the load, so only a reload (which gets none) waits this out.
const LAUNCH_FILE_GRACE_MS = 1500;

// Resolves once the start-up file the host announced has been opened (or could not be),
// so the welcome text never comes first; at once when none is coming.
async function launchFileOpened() {
  if (!api.launchFileComing || launchFile.fromRecord) return;
  const signals = launchFileSignals();
  const loaded = document.readyState === 'complete'
    ? Promise.resolve()
    : new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  const gaveUp = loaded.then(() => new Promise((resolve) => setTimeout(() => resolve(false), LAUNCH_FILE_GRACE_MS)));
  const arrived = await Promise.race([signals.arrived.then(() => true), gaveUp]);
  if (arrived) await signals.opened;
  // Never announced (a reload): the text read ahead would be stale for a later launch's file.
  else launchFileReadAhead(null);
}

async function showFirstDocument() {
  holdFirstScreen(api.launchFileComing && !launchFile.fromRecord, true);
  await launchFileOpened();
  holdFirstScreen(false);
  await firstScreenReleased();
  if (documentArrivedDuringBoot()) {
    if (state.tabs.length === 0) {
      // Opened in place, without a tab record yet: give it one so the tab logic has it.
      const tab = makeTab({ text: editorView.value, path: state.path, name: state.name, eol: state.eol });
      tab.lastSaved = state.lastSaved;
      tab.dirty = state.dirty;
      state.tabs = [tab];
      state.activeKey = tab.key;
    }
    renderTabs();
    editorView.focus();
    return;
  }
  const welcomeClosed = readStoredSetting(SETTING_KEYS.welcomeClosed) === '1';
  const tab = welcomeClosed
    ? makeTab({ text: '', eol: '\n' })
    : makeTab({ text: WELCOME, eol: '\n', isWelcome: true });
  state.tabs = [tab];
  state.activeKey = tab.key;
  setEditorText(tab.text, '\n');
  setDirty(false);
  updateFileLabel();
  editorView.focus();
  editorView.setSelectionRange(0, 0);
  updateCursor();
  renderTabs();
}

async function boot() {
  // Without the host's API the bridge has already said so; the page shows only its markup.
  if (typeof api === 'undefined') return;
  const launchRecord = takeLaunchRecord();
  if (!launchRecord) readLaunchFileAhead();
  setUpComponents();
  await bootStep('theme', () => {
    setTheme(storedChoice(SETTING_KEYS.theme, THEMES, systemTheme()));
  });
  // A launch file opened from its record renders in this same task: rendering the empty text first
  // would only show zero counts, and make the number format for them (~10 ms) before the first frame.
  await bootStep('mode', () => setMode(storedChoice(SETTING_KEYS.mode, VIEW_MODES, 'split'), !launchRecord));
  await bootStep('outline', () => setOutlineVisible(readStoredSetting(SETTING_KEYS.outline) !== '0', false));
  // Within the page scripts' own task, so the launch file is in the first frame: in the stored open
  // mode, which the host's answer below confirms (one document opens the same way in either).
  if (launchRecord) {
    await bootStep('launch file', () => {
      showOpenMode(storedOpenMode());
      openLaunchRecord(launchRecord);
    });
  }
  await bootStep('open mode', startOpenMode);
  await bootStep('panel widths', () => restorePanelWidths());
  await bootStep('split share', restoreSplitShare);
  await bootStep('first document', showFirstDocument);
  await bootStep('sidebar', () => initSidebar());
  // Made ahead, once the window is up, so that the first long document opened needs no making.
  setTimeout(() => editorView.prepare(), LARGE_EDITOR_PREPARE_MS);
}

boot();
