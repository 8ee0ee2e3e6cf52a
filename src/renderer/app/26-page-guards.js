// Guards of the page's documents against the web engine: no reload keys, no engine context menu, no file drops into the text.

// A reload would drop every document of the window without a question.
function isReloadKey(e) {
  if (e.key === 'F5' || e.code === 'F5') return true;
  return (e.ctrlKey || e.metaKey) && !e.altKey && (e.code === 'KeyR' || String(e.key).toLowerCase() === 'r');
}

// Files reach the page only as the host's native drop notifications; left to
// the engine, a file dropped on the editor would be inserted there as an address.
function carriesFiles(e) {
  const types = e.dataTransfer ? Array.from(e.dataTransfer.types || []) : [];
  return types.includes('Files') || types.includes('text/uri-list');
}

function guardPage() {
  window.addEventListener('keydown', (e) => {
    if (isReloadKey(e)) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }, true);
  // Capture phase: the page's own menus still open, but the engine's (which
  // offers "Reload") never does.
  window.addEventListener('contextmenu', (e) => e.preventDefault(), true);
  for (const type of ['dragover', 'drop']) {
    window.addEventListener(type, (e) => {
      if (carriesFiles(e)) e.preventDefault();
    }, true);
  }
}
