// The bridge pattern record, frozen all the way down.
;(function () {
  function deepFreeze(object) {
    for (const name of Reflect.ownKeys(object)) {
      const value = object[name]
      if (value && typeof value === 'object') deepFreeze(value)
    }
    return Object.freeze(object)
  }
  Object.defineProperty(window.__QUILLVANE_INTERNALS__, '__QUILLVANE_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__)
  })
})()
