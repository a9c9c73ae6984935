// The page-start script texts, embedded at build time from bridge/scripts/*.js.
#pragma once

#include <string_view>

namespace quill::bridge::script_text {

extern const std::string_view marker;
extern const std::string_view invoke;
extern const std::string_view message_encoder;
extern const std::string_view metadata;
extern const std::string_view freeze_prototype;
extern const std::string_view pattern;
extern const std::string_view pattern_dispatcher;
extern const std::string_view core;
extern const std::string_view event_init;
extern const std::string_view event_plugin;
extern const std::string_view path_plugin;
extern const std::string_view window_drag_region;

}  // namespace quill::bridge::script_text
