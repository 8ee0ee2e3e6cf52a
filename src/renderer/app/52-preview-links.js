// Preview links: no link in the preview ever navigates the page; web links go to the browser, in-page links scroll the preview.

const previewLinksUi = {
  preview: document.getElementById('preview'),
  ready: false,
};

function initPreviewLinks() {
  if (previewLinksUi.ready) return;
  previewLinksUi.ready = true;
  const preview = previewLinksUi.preview;
  preview.addEventListener('click', onPreviewLinkClick);
  // A middle click raises `auxclick`, and a dragged link can be dropped somewhere that opens
  // it: both would let the web engine navigate on its own.
  preview.addEventListener('auxclick', (e) => { if (previewLinkOf(e)) e.preventDefault(); });
  preview.addEventListener('dragstart', (e) => { if (previewLinkOf(e)) e.preventDefault(); });
}

function previewLinkOf(e) {
  const start = e.target instanceof Element ? e.target : e.target.parentElement;
  const link = start && start.closest('a');
  return link && previewLinksUi.preview.contains(link) ? link : null;
}

function onPreviewLinkClick(e) {
  const link = previewLinkOf(e);
  if (!link) return;
  e.preventDefault();
  const target = link.getAttribute('href') || '';
  if (target.startsWith('#')) {
    scrollPreviewToFragment(target.slice(1));
    return;
  }
  const address = webAddress(target);
  if (!address) return;
  Promise.resolve()
    .then(() => api.openExternal(address))
    .catch((err) => console.error('preview link: the browser could not be asked to open', address, err));
}

// The target's normalised form when it is an http or https address that names a host (the
// scheme then in lower case, as the host requires); null for everything else, relative
// targets included, which leave the page for nobody.
function webAddress(target) {
  let url;
  try {
    url = new URL(target);
  } catch (err) {
    return null;
  }
  if ((url.protocol !== 'http:' && url.protocol !== 'https:') || !url.hostname) return null;
  return url.href;
}

function scrollPreviewToFragment(fragment) {
  if (!fragment) return;
  let id = fragment;
  try {
    id = decodeURIComponent(fragment);
  } catch (err) {
    // A stray "%" is part of the name as written.
  }
  const preview = previewLinksUi.preview;
  const el = document.getElementById(id);
  if (!el || !preview.contains(el)) return;
  const box = previewScrollBox();
  const top = box.scrollTop + el.getBoundingClientRect().top - box.getBoundingClientRect().top;
  scrollPreviewTo(box, top, false);
}
