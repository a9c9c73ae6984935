// Dispatch with the allow-list: checks a call's key, its origin and the allow-list,
// then moves it into its plug-in command with its reply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/call.h"
#include "bridge/command_services.h"
#include "bridge/dropped_call_log.h"
#include "bridge/invocation_key.h"
#include "bridge/local_origins.h"
#include "bridge/plugin.h"
#include "bridge/reply.h"
#include "config/app_configuration.h"

namespace quill::bridge {

class Dispatcher {
  public:
    // The configuration must outlive the dispatcher; the plug-ins are registered
    // by the caller.
    Dispatcher(InvocationKey key, const config::ConfigurationBundle& configuration,
               LocalOrigins origins, host::LineSink diagnostics)
        : configuration_(configuration),
          dropped_(std::move(diagnostics)),
          key_(std::move(key)),
          origins_(std::move(origins)) {}
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // A call with a wrong key is dropped unanswered (and counted for the
    // diagnostic line); every other call gets its reply sent exactly once, by the
    // refusal or by the command, which owns the call and the reply from then on.
    // The call is taken over where the transport made it: it is moved once, into
    // the command's context.
    void dispatch(Call&& call, Reply reply, CommandServices& services);

    bool isLocalOrigin(std::string_view origin) const { return origins_.contains(origin); }
    const LocalOrigins& origins() const { return origins_; }
    const InvocationKey& key() const { return key_; }
    PluginRegistry& plugins() { return plugins_; }
    // Writes the count of drops not yet reported.
    void flushDropped() { dropped_.flush(); }

  private:
    const config::ConfigurationBundle& configuration_;
    DroppedCallLog dropped_;
    InvocationKey key_;
    LocalOrigins origins_;
    PluginRegistry plugins_;
};

}  // namespace quill::bridge
