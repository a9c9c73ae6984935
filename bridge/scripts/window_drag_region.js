// Drag regions: a left mouse-down on an element marked data-quill-drag-region asks
// the host to drag the window (one click) or toggle maximize (double click).
;(function () {
  const attribute = 'data-quill-drag-region'
  const clickableTags = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']
  const clickableRoles = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']

  function isClickable(element) {
    if (clickableTags.includes(element.tagName)) return true
    const editable = element.getAttribute('contenteditable')
    if (editable !== null && editable !== 'false') return true
    const tabindex = element.getAttribute('tabindex')
    if (tabindex !== null && tabindex !== '-1') return true
    const role = element.getAttribute('role')
    return role !== null && clickableRoles.includes(role)
  }

  function isDragRegion(path) {
    for (let i = 0; i < path.length; i++) {
      const element = path[i]
      if (!(element instanceof HTMLElement)) continue
      const value = element.getAttribute(attribute)
      if (value === null) {
        if (isClickable(element)) return false
        continue
      }
      if (value === 'false') return false
      if (value === 'deep') return true
      if (value === '' || value === 'true') return i === 0
    }
    return false
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return
    if (!isDragRegion(event.composedPath())) return
    event.preventDefault()
    event.stopImmediatePropagation()
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging'
    window.__QUILLVANE_INTERNALS__.invoke('plugin:window|' + command).catch((error) => console.warn(error))
  })
})()
