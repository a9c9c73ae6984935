// The labels of the window and web view that host this document.
;(function () {
  Object.defineProperty(window.__QUILLVANE_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __RAW_window_label__ },
      currentWebview: { label: __RAW_webview_label__ }
    }
  })
})()
