// Routes each call message according to the bridge pattern.
;(function () {
  const isolationOrigin = __TEMPLATE_isolation_origin__
  const internals = window.__QUILLVANE_INTERNALS__
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function (message) {
      const pattern = internals.__QUILLVANE_PATTERN__.pattern
      if (pattern === 'brownfield') {
        internals.postMessage(message)
      } else {
        console.error('Unknown bridge pattern "' + pattern + '"; the call was dropped.')
      }
    })
  })
})()
