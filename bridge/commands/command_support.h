// Small pieces the plug-in files share: the window system, the
// calling window's label, and the JSON shapes of positions, sizes and monitors.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/plugin.h"
#include "shell/engine.h"

namespace quill::bridge {

inline constexpr const char* kNoDesktopMessage =
    "this host does not give access to its window system";

// The window system of the host, or an error when the host has none.
Result<host::Desktop*> desktopOf(CommandContext& context);

// "label" when given, else the window of the calling web view.
Result<std::string> windowLabelArgument(CommandContext& context, const char* key = "label");

AnswerJson positionJson(const host::PhysicalPosition& position);
AnswerJson sizeJson(const host::PhysicalSize& size);
AnswerJson monitorJson(const host::MonitorInfo& monitor);

// An image argument: the rid of an image of the page. Gives its pixels, shared.
Result<host::SharedRgbaImage> readImage(CommandContext& context, const nlohmann::json& value);

// A channel argument: the text "__CHANNEL__:<callback id>".
Result<std::uint32_t> parseChannelValue(const nlohmann::json& value);

// A whole number from 0 to 2^32 - 1, however the JSON value stores it.
inline bool isResourceNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= UINT32_MAX;
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
           value.get<std::int64_t>() <= static_cast<std::int64_t>(UINT32_MAX);
}

// A command result from a JSON value.
inline CommandResult jsonResult(const AnswerJson& value) {
    return CallResult::json(value);
}

}  // namespace quill::bridge
