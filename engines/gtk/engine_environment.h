// Process-wide engine settings made before the first web view exists.
#pragma once

#include <string>
#include <vector>

namespace quill::host {

inline constexpr char kDmabufRendererVariable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Turns the DMA-BUF renderer off (it leaves the window blank with some drivers
// and under X servers without DRI), unless the user has set the variable either
// way. Call before any other thread starts.
void applyRendererWorkaround();

// The user's locale names ("pt_BR.UTF-8", "pt_BR", "pt", "C") as the engine's
// language list ("pt-BR", "pt"), most preferred first, without "C"/"POSIX".
std::vector<std::string> preferredLanguages(const char* const* localeNames);

}  // namespace quill::host
