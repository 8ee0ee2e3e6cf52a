// Editor keys and native editing: Tab, list continuation on Enter, Escape for the find bar, `pasteIntoEditor` through the host clipboard, and the engine's own undo, redo, cut and copy.

// An item line up to the caret: indent, bullet or number marker, white space,
// an optional task box with white space after it, then the item's own text.
const LIST_ITEM_LINE = /^(\s*)(?:([-*+])|(\d{1,9})([.)]))\s+(?:(\[[ xX]\])\s+)?([\s\S]*)$/;

// Inserts text at the caret, replacing the selection, as the engine's own edit:
// it joins the undo history and raises the editor's input event, so the unsaved
// mark, the preview and the find count follow.
function insertEditorText(editorEl, text) {
  // A held editor (its documents are on their way to another window) takes nothing.
  if (editorEl.readOnly) return;
  editorEl.focus();
  if (document.execCommand('insertText', false, text)) return;
  // An engine without the command still gets the text and the input event,
  // though not an undo step.
  editorEl.setRangeText(text, editorEl.selectionStart, editorEl.selectionEnd, 'end');
  editorEl.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
}

// The engine's own undo, redo, cut and copy act on the focused field, so the
// editor takes the focus back from the button or menu first.
function runEditorCommand(command) {
  const editorEl = document.getElementById('editor');
  if (editorEl.readOnly && command !== 'copy') return;
  editorEl.focus();
  document.execCommand(command);
}

function selectAllInEditor() {
  const editorEl = document.getElementById('editor');
  editorEl.focus();
  editorEl.select();
}

// Deletes [start, end) of the editor text as the engine's own edit.
function deleteEditorRange(editorEl, start, end) {
  if (editorEl.readOnly) return;
  editorEl.setSelectionRange(start, end);
  if (document.execCommand('delete')) return;
  editorEl.setRangeText('', start, end, 'end');
  editorEl.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));
}

async function pasteIntoEditor() {
  const editorEl = document.getElementById('editor');
  let text = '';
  try {
    text = await api.readClipboard();
  } catch (err) {
    console.error('读取剪贴板失败：', err);
  }
  editorEl.focus();
  if (typeof text !== 'string' || text === '') return;
  // Text copied elsewhere on Windows carries CR LF; the editor holds LF only and
  // the file's own ending is applied on saving.
  insertEditorText(editorEl, text.replace(/\r\n?/g, '\n'));
}

// Enter on a list item: a filled item continues the list with the next marker,
// an empty one ends the list. Answers whether the key was handled.
function continueList(editorEl) {
  const caret = editorEl.selectionStart;
  const value = editorEl.value;
  const lineStart = value.lastIndexOf('\n', caret - 1) + 1;
  const match = LIST_ITEM_LINE.exec(value.slice(lineStart, caret));
  if (!match) return false;
  const [, indent, bullet, number, delimiter, taskBox, rest] = match;
  if (/\S/.test(rest)) {
    const marker = bullet || `${Number.parseInt(number, 10) + 1}${delimiter}`;
    insertEditorText(editorEl, `\n${indent}${marker} ${taskBox ? '[ ] ' : ''}`);
  } else {
    deleteEditorRange(editorEl, lineStart, caret);
  }
  return true;
}

function onEditorKeyDown(e) {
  // While an input method composes, its keys belong to it.
  if (e.isComposing || e.keyCode === 229) return;
  const editorEl = e.currentTarget;
  if (e.key === 'Tab') {
    e.preventDefault();
    insertEditorText(editorEl, '  ');
    return;
  }
  if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.altKey
      && editorEl.selectionStart === editorEl.selectionEnd) {
    if (continueList(editorEl)) e.preventDefault();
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

function initEditorKeys() {
  document.getElementById('editor').addEventListener('keydown', onEditorKeyDown);
}
