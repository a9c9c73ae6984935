// Lets the page's library drop a listener's callback before it calls unlisten.
;(function () {
  Object.defineProperty(window, '__QUILLVANE_EVENTS__', {
    value: Object.freeze({
      unregisterListener: (event, eventId) => {
        const listeners = window['__internal_unstable_listeners_object_id__']
        const entry = listeners && listeners[event]
        if (!entry) return
        const listener = entry[eventId]
        if (listener) window.__QUILLVANE_INTERNALS__.unregisterCallback(listener.handlerId)
      }
    })
  })
})()
