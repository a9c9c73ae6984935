// The mark of the page scripts' calls on this engine (Platform::callRequestMark).
#pragma once

#include <string>

#include "base/result.h"

namespace quill::host {

// A new call mark: 32 hexadecimal digits from the system's random source.
Result<std::string> makeCallMark();

}  // namespace quill::host
