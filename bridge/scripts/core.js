// The page-side call API: file addresses, the callback table and invoke.
;(function () {
  const osName = __TEMPLATE_os_name__
  // WebKitGTK's form (NAME://localhost/) or that of the Chromium-based engines
  // (http://NAME.localhost/): the engine's, not the operating system's.
  const ownSchemes = __TEMPLATE_own_schemes__
  const protocolScheme = __TEMPLATE_protocol__
  const internals = window.__QUILLVANE_INTERNALS__
  const callbacks = new Map()

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return ownSchemes
      ? protocol + '://localhost/' + path
      : protocolScheme + '://' + protocol + '.localhost/' + path
  }

  // Ids are drawn from the random source 64 at a time: one call into it per 32
  // calls instead of two per call.
  const idPool = new Uint32Array(64)
  let idsLeft = 0
  function freshId() {
    let id
    do {
      if (idsLeft === 0) {
        window.crypto.getRandomValues(idPool)
        idsLeft = idPool.length
      }
      id = idPool[--idsLeft]
    } while (callbacks.has(id))
    return id
  }

  function transformCallback(callback, once) {
    const id = freshId()
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id)
      return callback && callback(data)
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        'No callback with id ' + id + '; the call may have outlived a reload of the page.'
      )
    }
  }

  const queue = []
  let waiting = false
  function sendWhenReady(message) {
    queue.push(message)
    if (waiting) return
    waiting = true
    const timer = setInterval(() => {
      if (!internals.ipc) return
      clearInterval(timer)
      waiting = false
      for (const queued of queue.splice(0)) internals.ipc(queued)
    }, 50)
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((reason) => {
        reject(reason)
        unregisterCallback(callback)
      }, true)
      const message = { cmd, callback, error, payload, options }
      if (internals.ipc) {
        internals.ipc(message)
      } else {
        sendWhenReady(message)
      }
    })
  }

  Object.defineProperty(internals, 'convertFileSrc', { value: convertFileSrc })
  Object.defineProperty(internals, 'transformCallback', { value: transformCallback })
  Object.defineProperty(internals, 'unregisterCallback', { value: unregisterCallback })
  Object.defineProperty(internals, 'runCallback', { value: runCallback })
  Object.defineProperty(internals, 'callbacks', { value: callbacks })
  Object.defineProperty(internals, 'invoke', { value: invoke })
})()
