// The host's script API, `hostApi`, injected into the top frame of every page
// before the page's own scripts. Commands and events travel as JSON text (documents'
// texts beside it, see `send`); the host fills in the init marker below with this
// window's label, the page token, the page's start-up facts and its font stacks.
(() => {
  'use strict';
  if (window.hostApi) return;
  const init = __NORVANE_INIT__;
  const webkitChannel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.norvane;
  const webview = window.chrome && window.chrome.webview;
  if (!webkitChannel && !webview) return;

  // The page's font stacks without the families this machine lacks, which the host looked up:
  // set on the root before the page lays anything out, as each missing family would be
  // searched for again at every new size and weight only to be skipped.
  const root = window.document && window.document.documentElement;
  if (root && init.fontStacks) {
    for (const [name, value] of Object.entries(init.fontStacks)) root.style.setProperty(name, value);
  }

  // Lone surrogates cannot travel as UTF-8; turn them into U+FFFD first.
  const wellFormed = (key, value) =>
    typeof value === 'string' && typeof value.toWellFormed === 'function' ? value.toWellFormed() : value;

  // Puts each text into the places its list names (JSON pointers, "" the value itself)
  // and gives the value back.
  function fillTexts(value, places, texts) {
    let root = value;
    places.forEach((list, i) => {
      for (const place of list) {
        if (place === '') {
          root = texts[i];
          continue;
        }
        const keys = place.slice(1).split('/').map((k) => k.replace(/~1/g, '/').replace(/~0/g, '~'));
        let at = root;
        for (let k = 0; k < keys.length - 1; k++) at = at[keys[k]];
        // An own member whatever its name ("__proto__" included), as JSON.parse makes it.
        Object.defineProperty(at, keys[keys.length - 1], { value: texts[i], writable: true, enumerable: true, configurable: true });
      }
    });
    return root;
  }

  // WebKit answers each message itself, and carries documents' texts beside the JSON both
  // ways: [JSON text, long text…], the JSON naming the places each text fills
  // ("longTexts"), so that neither side escapes, parses or copies them as JSON.
  // WebView2 carries messages one way only: each request gets a number, and the host
  // posts the answer and every event back as JSON.
  let send;
  if (webkitChannel) {
    send = (message) => webkitChannel.postMessage(message).then((reply) => {
      const [head, ...texts] = Array.isArray(reply) ? reply : [reply];
      const answer = JSON.parse(head);
      if (answer.ok && Array.isArray(answer.longTexts)) answer.value = fillTexts(answer.value, answer.longTexts, texts);
      return { ok: answer.ok, value: answer.ok ? answer.value : answer.error };
    });
  } else {
    const waiting = new Map(); // request number -> resolve
    let nextRequest = 1;
    send = (text) => new Promise((resolve) => {
      const id = nextRequest++;
      waiting.set(id, resolve);
      webview.postMessage(id + ':' + text);
    });
    webview.addEventListener('message', (e) => {
      const m = e.data;
      if (!m || typeof m !== 'object') return;
      if (typeof m.answer === 'number' && waiting.has(m.answer)) {
        const resolve = waiting.get(m.answer);
        waiting.delete(m.answer);
        resolve(m);
      } else if (typeof m.event === 'string') {
        deliverValue(m.event, m.payload);
      }
    });
    // Dropped files: the page's own drag handlers never see them, the view never
    // navigates to them, and the host learns their paths from the drop itself.
    const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
    for (const type of ['dragenter', 'dragover']) {
      window.addEventListener(type, (e) => {
        if (!carriesFiles(e)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        e.dataTransfer.dropEffect = 'copy';
      }, true);
    }
    window.addEventListener('drop', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      // A runtime too old to hand files over can only refuse the drop.
      if (typeof webview.postMessageWithAdditionalObjects !== 'function') return;
      const scale = window.devicePixelRatio || 1;
      const text = JSON.stringify({ token: init.token, x: e.clientX * scale, y: e.clientY * scale });
      webview.postMessageWithAdditionalObjects('drop:' + text, e.dataTransfer.files);
    }, true);
  }

  // From this length on, a text travels beside the JSON (WebKit only); shorter ones cost
  // too little to be worth a part of their own.
  const LONG_TEXT = 16384;

  const placeToken = (key) => String(key).replace(/~/g, '~0').replace(/\//g, '~1');

  // The message's JSON text, or [JSON text, long text…] with every long text anywhere in
  // the arguments taken out: its places hold null and are named under "longTexts"; a text
  // found in several places (a document's text and its last saved text) travels once.
  function message(cmd, args) {
    const request = { token: init.token, cmd: String(cmd), args: args === undefined ? {} : args };
    if (!webkitChannel) return JSON.stringify(request, wellFormed);
    const placeOf = new Map([[request.args, '']]); // each object inside the arguments -> its place
    const texts = [];
    const places = [];
    const head = JSON.stringify(request, function (key, value) {
      const holder = placeOf.get(this);
      if (holder === undefined) return wellFormed(key, value);
      const place = holder + '/' + placeToken(key);
      if (value !== null && typeof value === 'object') placeOf.set(value, place);
      if (typeof value !== 'string' || value.length < LONG_TEXT) return wellFormed(key, value);
      let i = texts.indexOf(value);
      if (i < 0) {
        i = texts.push(value) - 1;
        places.push([]);
      }
      places[i].push(place);
      return null;
    });
    if (texts.length === 0) return head;
    const named = head.slice(0, -1) + ',"longTexts":' + JSON.stringify(places) + '}';
    return [named, ...texts.map((text) => wellFormed('', text))];
  }

  function invoke(cmd, args) {
    let posted;
    try {
      posted = message(cmd, args);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return send(posted).then((answer) => {
      if (answer.ok) return answer.value;
      throw answer.value;
    });
  }

  const listeners = new Map(); // event name -> Map(handler id -> handler)
  let nextHandler = 1;

  function deliverValue(name, payload) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const [id, handler] of Array.from(handlers)) {
      try {
        handler({ event: name, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  // An event's payload as JSON text, and with texts beside it, their places as JSON text.
  const deliver = (name, payloadText, placesText, texts) => {
    const payload = JSON.parse(payloadText);
    deliverValue(name, placesText === undefined ? payload : fillTexts(payload, JSON.parse(placesText), texts));
  };

  async function listen(event, handler) {
    const id = nextHandler++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (e) {
      listeners.get(event).delete(id);
      throw e;
    }
    return () => {
      const handlers = listeners.get(event);
      if (handlers) handlers.delete(id);
      invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  }

  const emit = (event, payload) =>
    invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload });

  const currentWindow = Object.freeze({
    label: init.label,
    setTitle: (title) => invoke('plugin:window|set_title', { title: String(title) }),
    onNativeDragDrop: (handler) => listen(init.dragDropEvent, handler),
  });

  if (webkitChannel) Object.defineProperty(window, '__norvaneDeliver', { value: deliver });
  Object.defineProperty(window, 'hostApi', {
    value: Object.freeze({ invoke, listen, emit, window: currentWindow, startup: Object.freeze({ ...init.startup }) }),
    enumerable: true,
  });
})();
