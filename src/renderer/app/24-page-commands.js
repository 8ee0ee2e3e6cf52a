// Page commands from the host and the bridge (`handleCommand`) and the close confirmation (`confirmClose`).

let closeConfirmRunning = false;

// The start-up file: the host announces it once the page has loaded, and start-up shows
// it as the window's first document. `arrived` settles with the announcement, `opened`
// once its open has finished, whatever it found.
const launchFile = {
  arrived: null, opened: null, settleArrived: null, settleOpened: null, ahead: null,
  fromRecord: false, // start-up opened it from the record in the start-up facts
  awaitedPath: null, // that file's path until its announcement came
};

// A reload starts with the start-up facts of the window's first load; their record was taken then.
const LAUNCH_RECORD_TAKEN_KEY = 'md-editor-launch-record-taken';

// The record of a small launch file that the host read while the page started, once per window:
// null on a reload, and where the page cannot note that it took it (the file is then read as before).
function takeLaunchRecord() {
  const record = api.launchFileRecord;
  if (!record) return null;
  try {
    if (sessionStorage.getItem(LAUNCH_RECORD_TAKEN_KEY) !== null) return null;
    sessionStorage.setItem(LAUNCH_RECORD_TAKEN_KEY, '1');
  } catch (err) {
    return null;
  }
  return record;
}

// Opens the launch file from its record as the window's first document, while the page starts
// and before its first frame, as the file's announcement would; that announcement then finds it open.
function openLaunchRecord(record) {
  holdFirstScreen(true, true);
  applyOpened(record);
  renderTabs();
  launchFile.fromRecord = true;
  launchFile.awaitedPath = record.path;
}

// Whether the announcement of `path` is that of the launch file opened from its record, which is
// still open: it was shown as announced already (and is brought forward, as an open file is).
function announcedOpenFromRecord(path) {
  const awaited = launchFile.awaitedPath;
  launchFile.awaitedPath = null;
  if (awaited !== path) return false;
  if (state.openMode !== 'tabs') return state.path === path;
  const tab = state.tabs.find((t) => t.path === path);
  if (tab && tab.key !== state.activeKey) restoreTab(tab);
  return Boolean(tab);
}

// The start-up facts name the file the announcement will carry: start-up asks the host to read it
// at once, so that the text is there when the announcement comes (instead of a round trip after it).
function readLaunchFileAhead() {
  if (!api.launchFileComing || !api.launchFilePath) return;
  const reading = api.openPath(api.launchFilePath);
  // Its failure is shown by the open that uses it.
  reading.catch(() => {});
  launchFile.ahead = { path: api.launchFilePath, reading };
}

// The read made ahead, once, for the announcement of that very path (null: dropped unused).
function launchFileReadAhead(path) {
  const ahead = launchFile.ahead;
  launchFile.ahead = null;
  return ahead && ahead.path === path ? ahead.reading : null;
}

function launchFileSignals() {
  if (!launchFile.arrived) {
    launchFile.arrived = new Promise((resolve) => { launchFile.settleArrived = resolve; });
    launchFile.opened = new Promise((resolve) => { launchFile.settleOpened = resolve; });
  }
  return launchFile;
}

async function handleCommand(name, payload) {
  try {
    switch (name) {
      case 'open-external': {
        const signals = launchFileSignals();
        signals.settleArrived();
        try {
          if (typeof payload === 'string' && payload !== '' && !announcedOpenFromRecord(payload)) {
            await doOpenPath(payload, launchFileReadAhead(payload));
          }
        } finally {
          signals.settleOpened();
        }
        break;
      }
      case 'dropped-path':
        if (typeof payload === 'string' && payload !== '') await openDroppedPath(payload);
        break;
      case 'adopt-tabs':
        adoptTabs(payload);
        break;
      case 'adopt-doc':
        adoptDoc(payload);
        break;
      case 'hold-editing':
        holdForOtherWindow();
        break;
      case 'release-editing':
        releaseForOtherWindow();
        break;
      default:
        break;
    }
  } catch (err) {
    console.error('workspace: page command "' + name + '" failed', err);
  }
}

// Asks about every unsaved tab in turn; the window closes only when each of
// them was saved or let go, and "取消" at any point keeps it open. A second
// close request while the questions run adds nothing: they already ask.
async function confirmClose() {
  if (closeConfirmRunning) return;
  closeConfirmRunning = true;
  try {
    const letGo = new Set();
    for (;;) {
      const tab = state.tabs.find((t) => t.dirty && !letGo.has(t.key));
      if (!tab) break;
      const answer = await api.message({
        message: '「' + (tab.name || '未命名') + '」还有未保存的修改',
        detail: '是否先保存再退出？',
        buttons: ['取消', '不保存', '保存'],
      });
      if (answer === 1) {
        letGo.add(tab.key);
      } else if (answer === 2) {
        // The tab may have been closed while the question was open.
        if (!state.tabs.includes(tab)) continue;
        // A tab that is already in the editor stays as it is, with its undo history.
        if (tab.key !== state.activeKey) {
          captureTab();
          activateTab(tab);
        }
        const result = await doSave(!tab.path);
        if (!result || !result.ok) return;
      } else {
        return;
      }
    }
    await api.closeWindow();
  } catch (err) {
    console.error('workspace: close confirmation failed', err);
  } finally {
    closeConfirmRunning = false;
  }
}
