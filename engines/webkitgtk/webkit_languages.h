// The user's languages as the WebKitGTK engine's own list.
#pragma once

#include <webkit2/webkit2.h>

namespace quill::host {

void applyUserLanguages(WebKitWebContext* context);

}  // namespace quill::host
