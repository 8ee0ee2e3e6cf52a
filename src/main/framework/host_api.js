// The host's script API, `hostApi`, injected into the top frame of every page
// before the page's own scripts. Commands and events travel as JSON text; the
// host fills in the init marker below with this window's label and the page token.
(() => {
  'use strict';
  if (window.hostApi) return;
  const init = __NORVANE_INIT__;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.norvane;
  if (!channel) return;

  // Lone surrogates cannot travel as UTF-8; turn them into U+FFFD first.
  const wellFormed = (key, value) =>
    typeof value === 'string' && typeof value.toWellFormed === 'function' ? value.toWellFormed() : value;

  function invoke(cmd, args) {
    let text;
    try {
      text = JSON.stringify({ token: init.token, cmd: String(cmd), args: args === undefined ? {} : args }, wellFormed);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return channel.postMessage(text).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  const listeners = new Map(); // event name -> Map(handler id -> handler)
  let nextHandler = 1;

  function deliver(name, payloadText) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    const payload = JSON.parse(payloadText);
    for (const [id, handler] of Array.from(handlers)) {
      try {
        handler({ event: name, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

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

  Object.defineProperty(window, '__norvaneDeliver', { value: deliver });
  Object.defineProperty(window, 'hostApi', {
    value: Object.freeze({ invoke, listen, emit, window: currentWindow, startup: Object.freeze({ ...init.startup }) }),
    enumerable: true,
  });
})();
