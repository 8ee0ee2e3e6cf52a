// Copying from a windowed preview: a selection that runs over blocks not in the DOM copies their text too.

// The selection's two ends stay in the DOM (21-preview-window.js), but the blocks between them
// may be placeholders by the time it is copied (the user selected, scrolled far, then extended
// it). The copy then holds what a whole preview would give: those blocks are parsed from their
// HTML and put in the placeholders' places, in a copy of the selection apart from the preview.

// The selected part of the preview with every placeholder in it filled, or null when the
// selection holds none (the engine's own copy is then exact).
function selectedPreviewParts() {
  if (!previewWindowed()) return null;
  const selection = window.getSelection();
  if (!selection || !selection.rangeCount || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!previewEl.contains(range.commonAncestorContainer)) return null;
  const stubs = [];
  const last = boundaryBlock(range.endContainer, range.endOffset, true);
  for (let k = boundaryBlock(range.startContainer, range.startOffset, false); k <= last; k++) {
    if (!previewWindow.real[k]) stubs.push(k);
  }
  if (!stubs.length) return null;
  const copy = range.cloneContents();
  const copied = copy.querySelectorAll(`.${STUB_CLASS}`);
  stubs.forEach((k, i) => {
    if (!copied[i]) return;
    // Placeholders stand side by side without the line break the blocks have between them.
    const block = realBlocksFragment(k, k + 1);
    if (copied[i].previousSibling && copied[i].previousSibling.nodeType === Node.ELEMENT_NODE) block.prepend('\n');
    copied[i].replaceWith(block);
  });
  const holder = document.createElement('div');
  holder.appendChild(copy);
  const html = holder.innerHTML;
  return { html, text: html.length <= WINDOW_FROM_CHARS ? laidOutText(holder) : blocksText(holder) };
}

// The text as the engine's own copy gives it (line breaks between paragraphs, list items and
// table cells) needs the copy laid out, out of sight beside the preview; a copy longer than a
// preview that stays whole takes each block's text instead, blocks apart by an empty line.
function laidOutText(holder) {
  holder.className = 'markdown-body';
  holder.style.cssText = `position: absolute; left: -100000px; top: 0; height: auto; width: ${previewEl.clientWidth}px`;
  previewEl.parentNode.appendChild(holder);
  // The selection ends inside its last block: the line break an engine puts after it is not part of it.
  const text = holder.innerText.replace(/\n+$/, '');
  holder.remove();
  return text;
}

function blocksText(holder) {
  return [...holder.children].map((block) => block.textContent).join('\n\n');
}

// The block a range's boundary lies in; one between blocks gives the next block for a start and
// the one before for an end (-1 or the count when there is none).
function boundaryBlock(container, offset, isEnd) {
  if (container !== previewEl) return blockIndexOf(container);
  const kids = previewEl.children;
  let node = previewEl.childNodes[isEnd ? offset - 1 : offset];
  while (node && node.nodeType !== Node.ELEMENT_NODE) node = isEnd ? node.previousSibling : node.nextSibling;
  return node ? Array.prototype.indexOf.call(kids, node) : isEnd ? -1 : kids.length;
}

function copyWindowedSelection(e) {
  const parts = selectedPreviewParts();
  if (!parts || !e.clipboardData) return;
  e.preventDefault();
  e.clipboardData.setData('text/plain', parts.text);
  e.clipboardData.setData('text/html', parts.html);
}

// The preview's selected text, as the context menu copies it.
function previewSelectionText() {
  const parts = selectedPreviewParts();
  if (parts) return parts.text;
  const selection = window.getSelection();
  return selection ? selection.toString() : '';
}
