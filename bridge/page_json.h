// Parsing JSON that comes from the page. Arrays and objects nested deeper than
// kMaxJsonDepth are refused before anything is built: the parser itself does not
// recurse, but it keeps a pointer per open level, and dumping, destroying or
// walking a parsed value recurses, so the depth is bounded here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::bridge {

// Whether arrays and objects in `text` open more than kMaxJsonDepth levels at
// once, counting brackets outside strings, with `enclosing` levels already open
// around the text (a value read out of a larger text). Text that is not JSON may
// be counted loosely; it fails to parse in any case.
bool nestsTooDeep(std::string_view text, std::size_t enclosing = 0);

// kJsonTooDeepMessage for text nested too deeply, the parser's message for text
// that is not JSON.
Result<nlohmann::json> parsePageJson(std::string_view text);

// Text whose nesting is within kMaxJsonDepth. Only checkDepth makes one, so a
// parse of it need not count again.
class DepthCheckedJson {
  public:
    std::string_view text() const { return text_; }

  private:
    friend std::optional<DepthCheckedJson> checkDepth(std::string_view text);
    explicit DepthCheckedJson(std::string_view text) : text_(text) {}
    std::string_view text_;
};
// Nothing when `text` nests too deeply.
std::optional<DepthCheckedJson> checkDepth(std::string_view text);

// A parsed value with the first top-level key of an object that its text
// repeats: the parser keeps only the last value of a repeated key, so repeats
// are seen while the text is read.
struct PageJson {
    nlohmann::json value;
    std::optional<std::string> repeatedTopLevelKey;
};
// The parser's message for text that is not JSON.
Result<PageJson> parsePageJson(DepthCheckedJson text);

// The empty object or array when `text` is exactly one of them. They are the
// commonest arguments, and a call with one makes it without running the parser
// (whose code and buffers a call from the engine finds cold in the cache).
std::optional<nlohmann::json> emptyContainer(std::string_view text);

// The top-level members of an object that say where a call's answer goes, read
// without building anything else, in constant memory whatever the text's size or
// depth. Each is absent when missing, repeated or not a scalar.
struct CallEnvelope {
    std::optional<nlohmann::json> callback;
    std::optional<nlohmann::json> error;
    std::optional<nlohmann::json> key;
};
// Fails when the text is not a JSON object.
Result<CallEnvelope> readCallEnvelope(std::string_view text, std::string_view keyField);

}  // namespace quill::bridge
