/*
 * Splits reading the environment from choosing the address, so the choice can be made on any given
 * value.
 */
#include "src/lib/server_address.h"

#include "base/environment.h"
#include "config/app_configuration.h"

namespace quill::startup {

std::string resolveServerAddress(const std::optional<std::string>& environmentValue) {
    // A variable set to an empty string counts as unset.
    if (environmentValue && !environmentValue->empty()) return *environmentValue;
    return config::defaultServerOrigin();
}

std::string resolveServerAddress() {
    return resolveServerAddress(host::readEnvironmentVariable(kServerVariable));
}

}  // namespace quill::startup
