#include "tests/support/probe_plugin.h"

#include <algorithm>
#include <array>

#include "config/allow_list.h"

namespace quill::test_support {
namespace {

using nlohmann::json;

constexpr std::size_t kPatternPeriod = 251;

// Byte i is i % 251. Filled by copying one period, so that a benchmark asking for
// megabytes times the bridge rather than the filling.
bridge::Bytes patternBytes(std::size_t size) {
    static const auto period = [] {
        std::array<std::uint8_t, kPatternPeriod> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        return bytes;
    }();
    bridge::Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        const std::size_t part = std::min(kPatternPeriod, size - data.size());
        data.insert(data.end(), period.begin(), period.begin() + static_cast<std::ptrdiff_t>(part));
    }
    return data;
}

bridge::CommandResult echo(bridge::CommandContext& context) {
    const auto& body = context.call().body;
    if (const auto* bytes = std::get_if<bridge::Bytes>(&body)) {
        return bridge::CallResult::bytes(*bytes);
    }
    return bridge::CallResult::json(std::get<json>(body));
}

bridge::CommandResult make(bridge::CommandContext& context) {
    const auto& args = context.args();
    QUILL_TRY(bytes, args.optional<std::size_t>("bytes"));
    if (bytes) return bridge::CallResult::bytes(patternBytes(*bytes));
    QUILL_TRY(size, args.required<std::size_t>("json"));
    // ["xxx..."]: four bytes of brackets and quotes around the string.
    const std::size_t fill = size > 4 ? size - 4 : 0;
    return bridge::CallResult::json(json::array({std::string(fill, 'x')}));
}

}  // namespace

void registerProbePlugin(bridge::PluginRegistry& registry) {
    registry.plugin("probe").command("echo", echo).command("make", make);
}

void allowProbeCommands(config::ConfigurationBundle& configuration) {
    for (const char* command : {"plugin:probe|echo", "plugin:probe|make"}) {
        config::GrantEntry entry;
        entry.windowPatterns = {"main"};
        configuration.access.allowList[command] = {entry};
    }
}

}  // namespace quill::test_support
