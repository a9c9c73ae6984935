// Names the page sees: header names, page globals, built-in event names.
#pragma once

#include <string_view>

namespace quill::bridge::names {

inline constexpr std::string_view kPrefix = "Quill";
inline constexpr std::string_view kCallbackHeader = "Quill-Callback";
inline constexpr std::string_view kErrorHeader = "Quill-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Quill-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Quill-Response";
inline constexpr std::string_view kChannelIdHeader = "Quill-Channel-Id";

inline constexpr std::string_view kInternals = "__QUILLVANE_INTERNALS__";
inline constexpr std::string_view kPostedKeyField = "__QUILLVANE_INVOKE_KEY__";
inline constexpr std::string_view kListenersObject = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view kListenersFunction =
    "__internal_unstable_listeners_function_id__";

inline constexpr std::string_view kChannelPlugin = "quill_channel";
inline constexpr std::string_view kFetchCommand = "plugin:quill_channel|fetch";

// Host schemes: `ipc` carries calls, `quill` serves the application's own files.
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kAppScheme = "quill";
inline constexpr std::string_view kLocalHost = "quill.localhost";

// Built-in event names: the lower-case prefix, "://" and the suffix.
inline constexpr std::string_view kEventWindowCreated = "quill://window-created";
inline constexpr std::string_view kEventWebviewCreated = "quill://webview-created";
inline constexpr std::string_view kEventResize = "quill://resize";
inline constexpr std::string_view kEventMove = "quill://move";
inline constexpr std::string_view kEventThemeChanged = "quill://theme-changed";
inline constexpr std::string_view kEventCloseRequested = "quill://close-requested";
inline constexpr std::string_view kEventDestroyed = "quill://destroyed";
inline constexpr std::string_view kEventBlur = "quill://blur";
inline constexpr std::string_view kEventFocus = "quill://focus";
inline constexpr std::string_view kEventScaleChange = "quill://scale-change";
inline constexpr std::string_view kEventDragEnter = "quill://drag-enter";
inline constexpr std::string_view kEventDragOver = "quill://drag-over";
inline constexpr std::string_view kEventDragDrop = "quill://drag-drop";
inline constexpr std::string_view kEventDragLeave = "quill://drag-leave";

}  // namespace quill::bridge::names
