// The path separator and delimiter of the host's system.
;(function () {
  Object.defineProperty(window.__QUILLVANE_INTERNALS__.plugins, 'path', {
    value: Object.freeze({ sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ })
  })
})()
