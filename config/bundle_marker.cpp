#include "config/bundle_kind.h"

namespace quill::config::detail {

// Volatile so that every read goes to the bytes in the file: the packaging step
// rewrites the last three after the compiler has seen the initial value.
[[gnu::used]] volatile const char kBundleMarker[kBundleMarkerSize + 1] =
    "__QUILLVANE_BUNDLE_KIND____";

}  // namespace quill::config::detail
