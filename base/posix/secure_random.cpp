#include "base/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quill::host {

Result<void> fillSecureRandom(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("failed to read the system random source: ") +
                        std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace quill::host
