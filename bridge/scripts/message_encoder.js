function (message) {
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
    return { contentType: 'application/octet-stream', data: message }
  }
  const data = JSON.stringify(message, (_key, value) => {
    // Most values are strings and numbers: they pass without the checks below.
    if (typeof value !== 'object' || value === null) {
      return value
    } else if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    } else if (value instanceof Uint8Array) {
      return Array.from(value)
    } else if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    } else if (typeof value['__QUILLVANE_TO_IPC__'] === 'function') {
      return value['__QUILLVANE_TO_IPC__']()
    }
    return value
  })
  return { contentType: 'application/json', data }
}
