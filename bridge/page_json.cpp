#include "bridge/page_json.h"

#include <map>

#include "base/unicode.h"
#include "bridge/call_limits.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

// Records the scalar values of three top-level keys and skips everything else.
class EnvelopeReader final : public nlohmann::json_sax<json> {
  public:
    explicit EnvelopeReader(std::string_view keyField) : keyField_(keyField) {}

    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(json(value));
    }
    bool string(string_t& value) override { return scalar(json(value)); }
    bool binary(binary_t&) override { return scalar(json(nullptr)); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        pending_ = nullptr;
        if (depth_ != 1) return true;
        if (name == "callback") pending_ = &envelope_.callback;
        if (name == "error") pending_ = &envelope_.error;
        if (name == keyField_) pending_ = &envelope_.key;
        if (pending_ && ++seen_[pending_] > 1) *pending_ = std::nullopt;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool topIsObject() const { return topIsObject_; }
    CallEnvelope envelope() && { return std::move(envelope_); }

  private:
    bool scalar(json value) {
        if (depth_ == 1 && pending_ && seen_[pending_] == 1) *pending_ = std::move(value);
        pending_ = nullptr;
        return true;
    }
    bool open(bool object) {
        if (depth_ == 0) topIsObject_ = object;
        pending_ = nullptr;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    std::string_view keyField_;
    std::size_t depth_ = 0;
    bool topIsObject_ = false;
    std::optional<json>* pending_ = nullptr;
    std::map<std::optional<json>*, int> seen_;
    CallEnvelope envelope_;
};

// nlohmann's own value-building parser, watching the top-level keys on the way.
// Its handlers are found by name at compile time, so these hide the base's.
class TopKeyWatchingParser final : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

  public:
    explicit TopKeyWatchingParser(PageJson& out) : Base(out.value, true), out_(out) {}

    bool start_object(std::size_t size) {
        ++depth_;
        return Base::start_object(size);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t size) {
        ++depth_;
        return Base::start_array(size);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool key(json::string_t& name) {
        if (depth_ != 1 || out_.repeatedTopLevelKey) return Base::key(name);
        // The base adds the key to the top-level object, the root; a key already
        // there leaves its size as it was.
        const std::size_t before = out_.value.size();
        const bool ok = Base::key(name);
        if (out_.value.size() == before) out_.repeatedTopLevelKey = name;
        return ok;
    }

  private:
    PageJson& out_;
    std::size_t depth_ = 0;
};

}  // namespace

bool nestsTooDeep(std::string_view text, std::size_t enclosing) {
    if (enclosing >= kMaxJsonDepth) return true;
    const std::size_t limit = kMaxJsonDepth - enclosing;
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

Result<json> parsePageJson(std::string_view text) {
    if (auto empty = emptyContainer(text)) return std::move(*empty);
    const auto checked = checkDepth(text);
    if (!checked) return fail(std::string(kJsonTooDeepMessage));
    QUILL_TRY(parsed, parsePageJson(*checked));
    return std::move(parsed.value);
}

std::optional<DepthCheckedJson> checkDepth(std::string_view text) {
    if (nestsTooDeep(text)) return std::nullopt;
    return DepthCheckedJson(text);
}

std::optional<json> emptyContainer(std::string_view text) {
    if (text == "{}") return json::object();
    if (text == "[]") return json::array();
    return std::nullopt;
}

Result<PageJson> parsePageJson(DepthCheckedJson text) {
    PageJson parsed;
    if (auto empty = emptyContainer(text.text())) {
        parsed.value = std::move(*empty);
        return parsed;
    }
    TopKeyWatchingParser parser(parsed);
    try {
        json::sax_parse(text.text(), &parser);
    } catch (const json::exception& parseError) {
        // Read again only when a lone surrogate may be why; each reads as U+FFFD,
        // as the engines make of one in any other text. The depth stays as checked.
        const auto repaired = replaceLoneSurrogateEscapes(text.text());
        if (!repaired) return fail(parseError.what());
        PageJson again;
        TopKeyWatchingParser retry(again);
        try {
            json::sax_parse(*repaired, &retry);
        } catch (const json::exception&) {
            return fail(parseError.what());
        }
        return again;
    }
    return parsed;
}

Result<CallEnvelope> readCallEnvelope(std::string_view text, std::string_view keyField) {
    EnvelopeReader reader(keyField);
    bool parsed = false;
    try {
        parsed = json::sax_parse(text, &reader);
    } catch (const json::exception&) {
        parsed = false;
    }
    if (!parsed || !reader.topIsObject()) return fail("not a JSON object");
    return std::move(reader).envelope();
}

}  // namespace quill::bridge
