// The client with one more plug-in, `probe`, whose commands shape results the
// built-in plug-ins never return (echoes, large JSON, large byte data), and the
// allow-list entries that let the page call them. Used by the bridge's end-to-end tests.

#include "config/allow_list.h"
#include "host/platform.h"
#include "src/lib/startup.h"

namespace {

using namespace quill;
using nlohmann::json;

void registerProbe(bridge::PluginRegistry& registry) {
    registry.plugin("probe")
        .command("echo",
                 [](bridge::CommandContext& context) -> bridge::CommandResult {
                     const auto& body = context.call().body;
                     if (const auto* bytes = std::get_if<bridge::Bytes>(&body)) {
                         return bridge::CallResult::bytes(*bytes);
                     }
                     return bridge::CallResult::json(std::get<json>(body));
                 })
        .command("make", [](bridge::CommandContext& context) -> bridge::CommandResult {
            const auto& args = context.args();
            auto bytes = args.optional<std::size_t>("bytes");
            if (!bytes) return std::unexpected(bytes.error());
            if (*bytes) {
                bridge::Bytes data(**bytes);
                for (std::size_t i = 0; i < data.size(); ++i) {
                    data[i] = static_cast<std::uint8_t>(i % 251);
                }
                return bridge::CallResult::bytes(std::move(data));
            }
            auto size = args.required<std::size_t>("json");
            if (!size) return std::unexpected(size.error());
            // An array of one string: ["xxx..."] of exactly `size` bytes of JSON.
            const std::size_t fill = *size > 4 ? *size - 4 : 0;
            return bridge::CallResult::json(json::array({std::string(fill, 'x')}));
        });
}

}  // namespace

int main() {
    startup::StartupSeams seams;
    seams.platformFactory = host::createPlatform;
    seams.adjustConfiguration = [](config::ConfigurationBundle& configuration) {
        for (const char* command : {"plugin:probe|echo", "plugin:probe|make"}) {
            config::GrantEntry entry;
            entry.windowPatterns = {"main"};
            configuration.access.allowList[command] = {entry};
        }
    };
    seams.extraPlugins = registerProbe;
    return startup::runClient(seams);
}
