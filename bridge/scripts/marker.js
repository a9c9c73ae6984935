// Marks the document as hosted and creates the bridge object that later scripts extend.
;(function () {
  Object.defineProperty(window, 'isQuillvane', { value: true })
  if (!('__QUILLVANE_INTERNALS__' in window)) {
    Object.defineProperty(window, '__QUILLVANE_INTERNALS__', { value: { plugins: {} } })
  }
})()
