// The pages the client shows in the room page's place (the offline page, the
// stopped page): one style sheet, so that they read as one product, and one way
// of filling their templates.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quill::host {

// The inside of a <style> element; it loads nothing and follows the system's
// light or dark preference.
inline constexpr std::string_view kHostPageStyle = R"(
  :root { color-scheme: light dark; --text: #1d2430; --muted: #5b6577; --card: #ffffff; --page: #eef1f6; }
  @media (prefers-color-scheme: dark) {
    :root { --text: #e6e9ef; --muted: #a3acbc; --card: #232a36; --page: #161b23; }
  }
  html, body { height: 100%; margin: 0; }
  body { display: flex; align-items: center; justify-content: center; background: var(--page);
         color: var(--text); font: 16px/1.5 system-ui, sans-serif; }
  main { max-width: 34em; margin: 2em; padding: 2em 2.5em; background: var(--card);
         border-radius: 12px; box-shadow: 0 2px 12px rgba(0, 0, 0, 0.12); }
  h1 { font-size: 1.5em; margin: 0 0 0.6em; }
  .server { font-family: monospace; overflow-wrap: anywhere; }
  .muted { color: var(--muted); }
  .detail { font-size: 0.85em; overflow-wrap: anywhere; }
  button { margin-top: 0.8em; padding: 0.55em 1.6em; font: inherit; font-weight: 600;
           color: #ffffff; background: #2f6fd6; border: 0; border-radius: 8px; cursor: pointer; }
  button:focus-visible { outline: 3px solid #9fc0f5; outline-offset: 2px; }
)";

using PagePlaceholder = std::pair<std::string_view, std::string>;

// `page` with every "@NAME@" of `values` replaced by its value, and "@STYLE@" by
// kHostPageStyle, in one pass: what is put in is never read again, so a value
// that holds a placeholder's name stays as it is.
std::string fillHostPage(std::string_view page, std::initializer_list<PagePlaceholder> values);

}  // namespace quill::host
