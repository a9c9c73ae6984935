// What every engine process the client starts inherits: the Windows engine reads
// its browser's extra switches from this variable. Set before anything starts.
#pragma once

namespace quill::startup {

inline constexpr char kBrowserArgumentsVariable[] = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr char kBrowserArguments[] = "--autoplay-policy=no-user-gesture-required";

}  // namespace quill::startup
