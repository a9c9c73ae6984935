// How often a window's page is brought back after the process that renders it
// died: a page that kills its renderer as it loads must not load for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace quill::host {

class RendererRecoveries {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t kLimit = 5;
    static constexpr std::chrono::minutes kWindow{2};

    explicit RendererRecoveries(Clock clock = std::chrono::steady_clock::now,
                                std::size_t limit = kLimit)
        : clock_(std::move(clock)), limit_(limit) {}

    // Whether the page may be loaded again now (fewer than `limit` recoveries in
    // the last kWindow); the recovery is counted when it may.
    bool tryStart();

    // The diagnostic line for a renderer that ended for `reason`, recovered or not.
    static std::string line(std::string_view reason, bool recovering);

  private:
    Clock clock_;
    std::size_t limit_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
};

}  // namespace quill::host
