// Editor keys and native editing: Tab, list continuation on Enter, Escape for the find bar, `pasteIntoEditor` through the host clipboard, the engine's own undo, redo, cut and copy, and their keys.

// An item line up to the caret: indent, bullet or number marker, white space,
// an optional task box with white space after it, then the item's own text.
const LIST_ITEM_LINE = /^(\s*)(?:([-*+])|(\d{1,9})([.)]))\s+(?:(\[[ xX]\])\s+)?([\s\S]*)$/;

// Inserts text at the caret, replacing the selection, as the engine's own edit:
// it joins the undo history and raises the editor's input event, so the unsaved
// mark, the preview and the find count follow.
function insertEditorText(text) {
  // A held editor (its documents are on their way to another window) takes nothing.
  if (editorView.readOnly) return;
  editorView.focus();
  editorView.insertText(text);
}

// The text area's part of `insertEditorText`.
function insertAreaText(area, text) {
  closeTypingStep(area);
  if (document.execCommand('insertText', false, text)) return;
  // An engine without the command still gets the text and the input event,
  // though not an undo step.
  area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
  area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
}

// WebKit adds an inserted text to the typing just before it, so one undo would take
// both away. A selection change ends that typing: the caret steps away and back,
// the view staying where it was.
function closeTypingStep(area) {
  const { selectionStart, selectionEnd, selectionDirection, scrollTop, scrollLeft } = area;
  const away = selectionStart === 0 ? selectionEnd + 1 : 0;
  area.setSelectionRange(away, away);
  area.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
  area.scrollTop = scrollTop;
  area.scrollLeft = scrollLeft;
}

// The engine's own undo, redo, cut and copy act on the focused field, so the
// editor takes the focus back from the button or menu first.
function runEditorCommand(command) {
  if (editorView.readOnly && command !== 'copy') return;
  editorView.runCommand(command);
}

function selectAllInEditor() {
  editorView.focus();
  editorView.select();
}

// Deletes [start, end) of the editor text as the engine's own edit.
function deleteEditorRange(start, end) {
  if (editorView.readOnly) return;
  editorView.deleteRange(start, end);
}

// The text area's part of `deleteEditorRange`.
function deleteAreaRange(area, start, end) {
  area.setSelectionRange(start, end);
  if (document.execCommand('delete')) return;
  area.setRangeText('', start, end, 'end');
  area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
}

async function pasteIntoEditor() {
  let text = '';
  try {
    text = await api.readClipboard();
  } catch (err) {
    console.error('读取剪贴板失败：', err);
  }
  editorView.focus();
  if (typeof text !== 'string' || text === '') return;
  // Text copied elsewhere on Windows carries CR LF; the editor holds LF only and
  // the file's own ending is applied on saving.
  insertEditorText(text.replace(/\r\n?/g, '\n'));
}

// Enter on a list item: a filled item continues the list with the next marker,
// an empty one ends the list. Answers whether the key was handled.
function continueList() {
  const caret = editorView.selectionStart;
  const value = editorView.value;
  const lineStart = value.lastIndexOf('\n', caret - 1) + 1;
  const match = LIST_ITEM_LINE.exec(value.slice(lineStart, caret));
  if (!match) return false;
  const [, indent, bullet, number, delimiter, taskBox, rest] = match;
  if (/\S/.test(rest)) {
    const marker = bullet || `${Number.parseInt(number, 10) + 1}${delimiter}`;
    insertEditorText(`\n${indent}${marker} ${taskBox ? '[ ] ' : ''}`);
  } else {
    deleteEditorRange(lineStart, caret);
  }
  return true;
}

function onEditorKeyDown(e) {
  // While an input method composes, its keys belong to it.
  if (e.isComposing || e.keyCode === 229) return;
  if (e.key === 'Tab') {
    e.preventDefault();
    insertEditorText('  ');
    return;
  }
  if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.altKey
      && editorView.selectionStart === editorView.selectionEnd) {
    if (continueList()) e.preventDefault();
    return;
  }
  if (e.key === 'Escape') {
    const findbar = document.getElementById('findbar');
    if (findbar && !findbar.hidden) {
      e.preventDefault();
      closeFind();
    }
  }
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; null for any other key.
function undoKeyCommand(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = typeof e.key === 'string' ? e.key.toLowerCase() : '';
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !e.shiftKey) return 'redo';
  return null;
}

function isTextField(el) {
  if (!el) return false;
  if (el.localName === 'textarea' || el.isContentEditable) return true;
  return el.localName === 'input' && /^(text|search|url|email|password|tel|number)?$/i.test(el.type || '');
}

// WebKitGTK gives a text field no undo keys of its own, though the toolbar, the
// menu and the welcome text advertise them. A text field (the editor, the find
// field) undoes its own edits; anywhere else the keys act on the editor, as the
// toolbar's buttons do.
function onUndoKey(e) {
  if (e.isComposing || e.keyCode === 229) return;
  const command = undoKeyCommand(e);
  if (!command) return;
  e.preventDefault();
  // The long-document editor's input field is a text field too, but the history is the editor's.
  if (isTextField(e.target) && !editorView.contains(e.target)) document.execCommand(command);
  else runEditorCommand(command);
}

function initEditorKeys() {
  editorView.addEventListener('keydown', onEditorKeyDown);
  window.addEventListener('keydown', onUndoKey);
}
