// The sender: every call leaves the page through here. The key lives only in this
// closure; no published function holds it in its text.
;(function () {
  const internals = window.__QUILLVANE_INTERNALS__
  // On Linux a document may be given this script twice: first the copy with the
  // key, which the engine runs only in the client's own top-level documents,
  // then the copy without it, which every document gets. The first sender stays.
  if (Object.prototype.hasOwnProperty.call(internals, 'postMessage')) return
  const osName = __TEMPLATE_os_name__
  // WebKitGTK's page form: its own schemes and its script message handler.
  const ownSchemes = __TEMPLATE_own_schemes__
  // The engine's allow-list for the keyed copy cannot name a port: the exact
  // origins are checked here, before any script of the page has run. Only an
  // engine that does not tell the host which frame posted a message (WebKitGTK)
  // has the keyed copy: there a posted call from a child frame would pass for one
  // from the top document, so child frames get no key and the host drops their
  // calls, whatever they send.
  const localOrigins = __TEMPLATE_local_origins__
  const keyed =
    localOrigins === null ||
    (window === window.top && localOrigins.includes(window.location.origin))
  const invokeKey = keyed ? __TEMPLATE_invoke_key__ : ''
  // Chromium pauses only requests whose address carries this mark, so that it
  // never reads the body of a request that is not ours; it goes with the key.
  const requestMark = keyed ? __TEMPLATE_request_mark__ : ''
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  // Where the engine answers posted messages far sooner than requests, calls are
  // posted from the start. Requests still carry what text carries badly: raw byte
  // payloads, and the fetches of reply channels (large results). If one of those
  // fails, it is posted once and every later call goes posted, as below.
  const postedFirst = __TEMPLATE_posted_first__
  const encode = __RAW_message_encoder__
  let customProtocolIpcFailed = false

  // The Windows engine layer defines window.ipc itself, before these scripts.
  if (!('ipc' in window)) {
    Object.defineProperty(window, 'ipc', {
      value: Object.freeze({
        postMessage: (message) => {
          if (ownSchemes) {
            window.webkit.messageHandlers.ipc.postMessage(message)
          } else {
            window.chrome.webview.postMessage(message)
          }
        }
      })
    })
  }

  // The Windows engine layer gives each top-level document a mark of its own,
  // which its requests carry: the engine can raise a new document's first
  // requests before it reports the document. No other engine gives one.
  const documentMark = typeof window.ipc.documentMark === 'string' ? window.ipc.documentMark : ''

  function sendPosted(message) {
    const { cmd, callback, error, payload, options } = message
    const { data } = encode({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __QUILLVANE_INVOKE_KEY__: invokeKey
    })
    window.ipc.postMessage(data)
  }

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    switch (contentType) {
      case 'application/json':
        return response.json()
      case 'text/plain':
        return response.text()
      default:
        return response.arrayBuffer()
    }
  }

  function sendHttp(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = encode(payload)
    let headers
    if (options && options.headers) {
      // The caller's headers may come in any form fetch takes; ours replace theirs.
      headers = new Headers(options.headers)
      headers.set('Content-Type', contentType)
      headers.set('Quill-Callback', callback)
      headers.set('Quill-Error', error)
      headers.set('Quill-Invoke-Key', invokeKey)
      if (documentMark) headers.set('Quill-Document', documentMark)
    } else {
      // A plain record costs the engine far less than a Headers object to build
      // and to read into the request.
      headers = {
        'Content-Type': contentType,
        'Quill-Callback': String(callback),
        'Quill-Error': String(error),
        'Quill-Invoke-Key': invokeKey
      }
      if (documentMark) headers['Quill-Document'] = documentMark
    }
    // A plain array of byte values travels as those bytes.
    const body = Array.isArray(data) ? new Uint8Array(data) : data
    let target
    const url = internals.convertFileSrc(cmd, 'ipc')
    fetch(requestMark ? url + '?' + requestMark : url, { method: 'POST', body, headers })
      .then((response) => {
        target = response.headers.get('Quill-Response') === 'ok' ? callback : error
        return readBody(response)
      })
      .then(
        (body) => internals.runCallback(target, body),
        (reason) => {
          console.warn(
            'The bridge request failed (' + cmd + '); posted messages are used from now on.',
            reason
          )
          customProtocolIpcFailed = true
          sendPosted(message)
        }
      )
  }

  function sendsBytes(message) {
    const payload = message.payload
    return (
      message.cmd === fetchChannelDataCommand ||
      payload instanceof ArrayBuffer ||
      ArrayBuffer.isView(payload) ||
      Array.isArray(payload)
    )
  }

  Object.defineProperty(internals, 'postMessage', {
    value: (message) => {
      if (customProtocolIpcFailed || (postedFirst && !sendsBytes(message))) {
        sendPosted(message)
      } else {
        sendHttp(message)
      }
    }
  })
})()
