// The host side of the posted transport: strings from window.ipc.postMessage
// become call requests, and call results become scripts evaluated in the page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/call.h"
#include "bridge/page_json.h"

namespace quill::bridge {

// Parses a posted message: a JSON object with cmd, callback, error, payload and the
// key field (all required), options (optional, may be null). Unknown fields are
// ignored; a repeated field is an error. Labels and origin are the caller's.
Result<Call> readPostedCall(std::string_view text);

// The two readers behind readPostedCall, for tests that hold them to the same
// answers. The plain reader takes the shape the page's own script posts (the known
// fields once each, short ASCII strings without escapes, plain integer ids) and
// builds only the payload and options; it gives nothing for any other text, which
// the full reader then reads, errors included. In that shape only the payload and
// the options open levels of nesting, so the plain reader checks the depth of
// those two values alone: it gives nothing for a message nested too deeply, and
// the text it takes is always within kMaxJsonDepth as a whole.
std::optional<Call> readPlainPostedCall(std::string_view text);
Result<Call> readPostedCallInFull(DepthCheckedJson text);

// console.error(<message as a JSON string>), for a message that did not parse.
std::string postedParseErrorScript(std::string_view message);

// Above this many bytes an object or array is written as JSON.parse('...').
inline constexpr std::size_t kJsonParseFormThreshold = 10240;
// The JSON.parse form is only used while it stays below this size.
inline constexpr std::size_t kJsonParseFormLimit = (std::size_t{1} << 30) - 2;

// The JavaScript expression for a reply value: the JSON text itself, or the
// JSON.parse form for a large object or array.
std::string replyValueExpression(std::string_view jsonText);

// new Uint8Array([..]).buffer is for channels; replies in a script use the plain
// array of byte values.
std::string byteArrayJson(const Bytes& bytes);

// window.__QUILLVANE_INTERNALS__.runCallback(<id>, <value expression>)
std::string runCallbackScript(std::uint32_t id, std::string_view valueExpression);

// The script that delivers a result by its callback ids, without channels.
std::string postedReplyScript(const CommandResult& result, std::uint32_t callback,
                              std::uint32_t error);

}  // namespace quill::bridge
