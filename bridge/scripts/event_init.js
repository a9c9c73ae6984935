// Hands one event delivery to the listeners the host named.
;(function () {
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: function (eventData, ids) {
      const listeners = window['__internal_unstable_listeners_object_id__']
      const entry = (listeners && listeners[eventData.event]) || []
      for (const id of ids) {
        const listener = entry[id]
        if (listener) {
          eventData.id = id
          window.__QUILLVANE_INTERNALS__.runCallback(listener.handlerId, eventData)
        }
      }
    }
  })
})()
