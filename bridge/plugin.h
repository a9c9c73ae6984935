// Plug-ins: named sets of commands, each command a function of its call. A plug-in
// file (bridge/commands/) adds its commands and page-start script to the registry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/arguments.h"
#include "bridge/call.h"

namespace quill::bridge {

class HostBridge;

// What a command sees of its call.
class CommandContext {
  public:
    CommandContext(HostBridge& bridge, const CallRequest& call, std::string commandName)
        : bridge_(bridge), call_(call), args_(std::move(commandName), call.body) {}

    const CallRequest& call() const { return call_; }
    const Arguments& args() const { return args_; }
    HostBridge& bridge() { return bridge_; }

  private:
    HostBridge& bridge_;
    const CallRequest& call_;
    Arguments args_;
};

// A command's outcome: a success body, or an error whose text the page receives.
using CommandResult = Result<CallResult>;
using CommandHandler = std::function<CommandResult(CommandContext&)>;
// For commands that finish later: `finish` may be called from any thread, once.
using CommandFinisher = std::function<void(CommandResult)>;
using AsyncCommandHandler = std::function<void(CommandContext&, CommandFinisher finish)>;

class Plugin {
  public:
    explicit Plugin(std::string name) : name_(std::move(name)) {}

    Plugin& command(std::string name, CommandHandler handler);
    Plugin& asyncCommand(std::string name, AsyncCommandHandler handler);
    Plugin& pageStartScript(std::string source);

    const std::string& name() const { return name_; }
    const AsyncCommandHandler* find(std::string_view command) const;
    const std::string& script() const { return script_; }

  private:
    std::string name_;
    std::map<std::string, AsyncCommandHandler, std::less<>> commands_;
    std::string script_;
};

class PluginRegistry {
  public:
    // Adds (or returns) the plug-in of that name; registration order is kept.
    Plugin& plugin(std::string_view name);
    const Plugin* find(std::string_view name) const;
    // The plug-ins' page-start scripts, in registration order.
    std::vector<std::string> pageStartScripts() const;

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace quill::bridge
