// A test-only plug-in, `probe`, whose commands shape results the built-in plug-ins
// never return, and the allow-list entries that let the window `main` call them.
// Shared by the bridge's end-to-end host and the benchmarks.
#pragma once

#include "bridge/plugin.h"
#include "config/app_configuration.h"

namespace quill::test_support {

// probe|echo answers with its arguments (JSON or raw bytes, as sent).
// probe|make answers {"bytes": N} with N raw bytes (byte i is i % 251) and
// {"json": N} with a JSON array of one string, exactly N bytes of JSON text.
void registerProbePlugin(bridge::PluginRegistry& registry);

// Grants both commands to the window `main`.
void allowProbeCommands(config::ConfigurationBundle& configuration);

}  // namespace quill::test_support
