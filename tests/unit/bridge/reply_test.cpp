// A call's reply is sent at most once by its type, settles the page when a command
// loses it, and an async command that outlives its handler owns all it reads.
#include "bridge/reply.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

#include "bridge/host_bridge.h"
#include "tests/support/page_requests.h"
#include "tests/support/windows.h"

namespace quill::bridge {
namespace {

using nlohmann::json;

// Sending needs an rvalue, so a reply is spent by the send that uses it; it can be
// neither copied nor sent from an lvalue.
template <typename R, typename Outcome>
constexpr bool sendsFromLvalue = requires(R& reply, Outcome outcome) {
    reply.send(std::move(outcome));
};
template <typename R, typename Outcome>
constexpr bool sendsFromRvalue = requires(R reply, Outcome outcome) {
    std::move(reply).send(std::move(outcome));
};
static_assert(!std::is_copy_constructible_v<Reply> && !std::is_copy_assignable_v<Reply>);
static_assert(!sendsFromLvalue<Reply, CommandResult>);
static_assert(!sendsFromLvalue<const Reply, CommandResult>);
static_assert(sendsFromRvalue<Reply, CommandResult>);
static_assert(!std::is_copy_constructible_v<host::Responder>);
static_assert(!sendsFromLvalue<host::Responder, host::PageResponse>);
static_assert(sendsFromRvalue<host::Responder, host::PageResponse>);
static_assert(!std::is_copy_constructible_v<CommandContext>);

constexpr const char* kReplyKey = "0123456789abcdefghij";

struct Delivered {
    int count = 0;
    std::optional<CommandResult> last;  // empty after a drop
};

Reply counting(Delivered& delivered) {
    return Reply([&delivered](std::optional<CommandResult> result) {
        ++delivered.count;
        delivered.last = std::move(result);
    });
}

TEST(Reply, SendDropAndDestroyEachDeliverOnce) {
    Delivered sent;
    {
        Reply reply = counting(sent);
        Reply moved = std::move(reply);
        EXPECT_FALSE(reply);
        std::move(moved).send(CallResult::json(1));
        EXPECT_FALSE(moved);
    }  // both destroyed: neither delivers again
    EXPECT_EQ(sent.count, 1);
    ASSERT_TRUE(sent.last && *sent.last);
    EXPECT_EQ((*sent.last)->text(), "1");

    Delivered dropped;
    { counting(dropped).drop(); }
    EXPECT_EQ(dropped.count, 1);
    EXPECT_FALSE(dropped.last) << "a dropped call gets no answer";

    // A command that loses its reply still settles the page's call, with an error.
    Delivered lost;
    { Reply forgotten = counting(lost); }
    EXPECT_EQ(lost.count, 1);
    ASSERT_TRUE(lost.last && !*lost.last);
    EXPECT_EQ(lost.last->error().message, kNoReplyMessage);

    // Assigning over an unsent reply settles the one it replaces.
    Delivered first, second;
    Reply slot = counting(first);
    slot = counting(second);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 0);
    std::move(slot).send(CallResult::json(2));
    EXPECT_EQ(second.count, 1);
}

#ifndef NDEBUG
// The type cannot refuse a second send at compile time; a build with assertions
// stops at it, so a command that answers twice fails its test instead of losing
// the second answer silently.
TEST(ReplyDeathTest, ASecondSendOrASendAfterAMoveStopsAnAssertingBuild) {
    Delivered delivered;
    Reply reply = counting(delivered);
    std::move(reply).send(CallResult::json(1));
    EXPECT_DEATH(std::move(reply).send(CallResult::json(2)), "sent after it was sent");
    Reply source = counting(delivered);
    Reply taken = std::move(source);
    EXPECT_DEATH(std::move(source).drop(), "dropped after it was sent");
    EXPECT_EQ(delivered.count, 1);
}
#endif

TEST(Responder, DroppedOrDestroyedUnsentReleasesTheRequest) {
    int calls = 0;
    std::optional<host::PageResponse> last{host::PageResponse{}};
    {
        host::Responder respond([&](std::optional<host::PageResponse> response) {
            ++calls;
            last = std::move(response);
        });
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(last);
}

// Runs posted tasks only when asked, on the test's (main) thread.
class QueueingHost final : public host::PageHost {
  public:
    Result<void> evaluateScript(const std::string&, const std::string&,
                                const std::string& script) override {
        scripts.push_back(script);
        return {};
    }
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }
    host::WindowRegistry registry;
    // Waits for one task and runs it here.
    void runOne() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return !tasks_.empty(); });
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
    }
    std::vector<std::string> scripts;

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

class AsyncCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = config::buildConfiguration();
        ASSERT_TRUE(built) << built.error().message;
        configuration = std::move(*built);
        HostBridgeOptions options;
        // A command that finishes on its own thread after its handler returned,
        // reading its call and arguments there.
        options.registerPlugins = [this](PluginRegistry& registry) {
            registry.plugin("app").asyncCommand(
                "version", [this](CommandContext context, Reply reply) {
                    worker = std::thread(
                        [this, context = std::move(context), reply = std::move(reply)]() mutable {
                            handlerReturned.get_future().wait();
                            auto name = context.args().optional<std::string>("name");
                            const Call& call = context.call();
                            json answer = {{"name", name && *name ? **name : "(none)"},
                                           {"webview", call.webviewLabel},
                                           {"origin", call.origin},
                                           {"command", context.args().command()}};
                            std::move(reply).send(CallResult::json(answer));
                        });
                });
        };
        bridge.emplace(InvocationKey::fromText(kReplyKey), configuration, host, host.registry,
                       std::move(options));
        test_support::openWindow(host.registry, "main");
    }
    void TearDown() override {
        if (worker.joinable()) worker.join();
    }
    std::string origin() const {
        std::string text = config::compiledFrontendOrigin();
        text.pop_back();
        return text;
    }

    config::ConfigurationBundle configuration;
    QueueingHost host;
    std::optional<HostBridge> bridge;
    std::promise<void> handlerReturned;
    std::thread worker;
};

TEST_F(AsyncCommandTest, FinishesOverHttpAfterTheRequestIsGone) {
    std::promise<host::PageResponse> answered;
    {
        std::string body = R"({"name":"late"})";
        bridge->schemeRequest(
            test_support::schemeRequest("main", "ipc", "POST", "/plugin%3Aapp%7Cversion",
                                        {{"Content-Type", "application/json"},
                                         {"Quill-Invoke-Key", kReplyKey},
                                         {"Origin", origin()},
                                         {"Quill-Callback", "1"},
                                         {"Quill-Error", "2"}},
                                        {body.begin(), body.end()}),
            host::Responder([&](std::optional<host::PageResponse> response) {
                answered.set_value(response.value_or(host::PageResponse{0, {}, {}}));
            }));
        body.assign(body.size(), '#');  // the page's bytes are not the command's
    }
    handlerReturned.set_value();
    const host::PageResponse response = answered.get_future().get();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(
        json::parse(std::string(response.body.begin(), response.body.end())),
        (json{
            {"name", "late"}, {"webview", "main"}, {"origin", origin()}, {"command", "version"}}));
}

TEST_F(AsyncCommandTest, APostedReplyFromAnotherThreadIsDeliveredOnTheMainThread) {
    bridge->postedMessage(test_support::postedMessage(
        "main",
        R"({"cmd":"plugin:app|version","callback":3,"error":4,"payload":{"name":"p"},)"
        R"("options":{"customProtocolIpcBlocked":true},"__QUILLVANE_INVOKE_KEY__":")" +
            std::string(kReplyKey) + "\"}",
        origin() + "/"));
    handlerReturned.set_value();
    EXPECT_TRUE(host.scripts.empty()) << "nothing runs in the page off the main thread";
    host.runOne();
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_EQ(host.scripts.front(),
              R"(window.__QUILLVANE_INTERNALS__.runCallback(3, {"command":"version","name":"p",)"
              R"("origin":")" +
                  origin() + R"(/","webview":"main"}))");
}

}  // namespace
}  // namespace quill::bridge
