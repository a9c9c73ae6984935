#include "bridge/dropped_call_log.h"

#include <utility>

namespace quill::bridge {

DroppedCallLog::DroppedCallLog(host::LineSink sink, Clock clock)
    : lines_(std::move(sink), countLine, std::move(clock)) {}

std::string DroppedCallLog::countLine(std::uint64_t count) {
    return "quillvane: dropped " + std::to_string(count) +
           (count == 1 ? " more bridge call" : " more bridge calls") +
           " that carried a wrong invocation key";
}

void DroppedCallLog::dropped() {
    lines_.write(kLine);
}

void DroppedCallLog::flush() {
    lines_.flush();
}

}  // namespace quill::bridge
