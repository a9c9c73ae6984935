#include "bridge/dispatcher.h"

#include "bridge/names.h"
#include "config/allow_list.h"

namespace quill::bridge {

void Dispatcher::dispatch(Call&& call, Reply reply, CommandServices& services) {
    if (!key_.matches(call.invokeKey)) {
        dropped_.dropped();
        std::move(reply).drop();
        return;
    }
    if (call.refusal) {
        std::move(reply).send(fail(*call.refusal));
        return;
    }
    const bool local = origins_.contains(call.origin);
    const auto& access = configuration_.access;
    const bool allowed = !config::resolveAccess(access, call.command, call.windowLabel,
                                                call.webviewLabel, local, call.origin)
                              .empty();

    constexpr std::string_view kPluginPrefix = "plugin:";
    const bool isPlugin = call.command.starts_with(kPluginPrefix);
    if (!allowed) {
        const bool exempt = call.command == names::kFetchCommand ||
                            (!isPlugin && local && !access.guardAppCommands);
        if (!exempt) {
            std::move(reply).send(fail("Command " + call.command + " not allowed by ACL"));
            return;
        }
    }
    if (!isPlugin) {
        // This program defines no application commands.
        std::move(reply).send(fail("Command " + call.command + " not found"));
        return;
    }
    const std::string_view rest = std::string_view(call.command).substr(kPluginPrefix.size());
    const std::size_t bar = rest.find('|');
    const std::string_view pluginName = rest.substr(0, bar);
    std::string commandName(bar == std::string_view::npos ? std::string_view()
                                                          : rest.substr(bar + 1));
    const Plugin* plugin = plugins_.find(pluginName);
    if (!plugin) {
        std::move(reply).send(fail("plugin " + std::string(pluginName) + " not found"));
        return;
    }
    const AsyncCommandHandler* handler = plugin->find(commandName);
    if (!handler) {
        std::move(reply).send(fail("Command " + commandName + " not found"));
        return;
    }
    // The command owns its call from here on.
    (*handler)(CommandContext(services, std::move(call), std::move(commandName)), std::move(reply));
}

}  // namespace quill::bridge
