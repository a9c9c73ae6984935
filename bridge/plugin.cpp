#include "bridge/plugin.h"

namespace quill::bridge {

Plugin& Plugin::command(std::string name, CommandHandler handler) {
    // The context and the reply end with this call, so they are used where the
    // caller made them rather than moved once more.
    return asyncCommand(std::move(name),
                        [handler = std::move(handler)](CommandContext&& context, Reply&& reply) {
                            std::move(reply).send(handler(context));
                        });
}

Plugin& Plugin::asyncCommand(std::string name, AsyncCommandHandler handler) {
    commands_.insert_or_assign(std::move(name), std::move(handler));
    return *this;
}

Plugin& Plugin::pageStartScript(std::string source) {
    script_ = std::move(source);
    return *this;
}

const AsyncCommandHandler* Plugin::find(std::string_view command) const {
    const auto found = commands_.find(command);
    return found == commands_.end() ? nullptr : &found->second;
}

Plugin& PluginRegistry::plugin(std::string_view name) {
    for (auto& existing : plugins_) {
        if (existing->name() == name) return *existing;
    }
    return *plugins_.emplace_back(std::make_unique<Plugin>(std::string(name)));
}

const Plugin* PluginRegistry::find(std::string_view name) const {
    for (const auto& existing : plugins_) {
        if (existing->name() == name) return existing.get();
    }
    return nullptr;
}

std::vector<std::string> PluginRegistry::pageStartScripts() const {
    std::vector<std::string> scripts;
    for (const auto& plugin : plugins_) {
        if (!plugin->script().empty()) scripts.push_back(plugin->script());
    }
    return scripts;
}

}  // namespace quill::bridge
