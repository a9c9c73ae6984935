#include "base/environment.h"

namespace quill::host {

std::string environmentSetFailure(const std::string& name, const std::string& value,
                                  const std::string& reason) {
    return "failed to set environment variable `\"" + name + "\"` to `\"" + value +
           "\"`: " + reason;
}

}  // namespace quill::host
