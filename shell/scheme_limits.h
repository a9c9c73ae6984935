// How much of a host-scheme request body a platform reads at most. The bridge
// refuses bodies larger than its own bound (just below this), so a longer body
// is cut where it is read instead of being copied whole into the host.
#pragma once

#include <cstddef>

namespace quill::host {

inline constexpr std::size_t kSchemeBodyReadLimit = (std::size_t{16} << 20) + 1;

}  // namespace quill::host
