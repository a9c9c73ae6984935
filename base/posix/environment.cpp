#include "base/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "base/unicode.h"

namespace quill::host {

Result<void> setEnvironmentVariable(const std::string& name, const std::string& value) {
    if (setenv(name.c_str(), value.c_str(), 1) != 0) {
        return fail(environmentSetFailure(name, value, std::strerror(errno)));
    }
    return {};
}

std::optional<std::string> readEnvironmentVariable(const std::string& name) {
    const char* raw = std::getenv(name.c_str());
    if (raw == nullptr) return std::nullopt;
    std::string value(raw);
    if (!isValidUtf8(value)) return std::nullopt;
    return value;
}

Result<std::string> currentDirectory() {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return fail(std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

}  // namespace quill::host
