/*
 * Tests UpdateCheck, which fetches a version document from a root address and compares its version
 * with the running one. When the two differ, it asks whether to open the download archive for this
 * platform. ScriptedFetcher holds on to the request callback, so each test decides when the answer
 * arrives and what it holds. FakePrompter and FakeOpener record the questions, messages and opened
 * addresses. Start sends one request, and nothing is asked until Answer delivers the result.
 */
#include "app/core/update_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "app/tests/fake_prompter.h"

using namespace app;

namespace {

// Keeps the request; the test answers it.
class ScriptedFetcher : public HttpsFetcher {
public:
    // Records the address and stores the callback without calling it.
    void Get(const std::string& address, Done done) override {
        addresses.push_back(address);
        pending = std::move(done);
    }
    // Clears `pending` before calling the callback. A second Answer then fails the assertion, and
    // a callback that calls Get again can store a new one.
    void Answer(FetchResult r) {
        ASSERT_TRUE(pending);
        auto done = std::move(pending);
        pending = nullptr;
        done(r);
    }
    std::vector<std::string> addresses;
    Done pending;
};

// The body is the version itself (the window parses JSON).
std::string BodyIsVersion(const std::string& body) { return body; }

// The question, the message shown after opening, and the error format, whose %s is replaced by the
// archive address.
UpdateTexts Texts() { return {"New version?", "After download...", "Cannot open: %s"}; }

struct Harness {
    ScriptedFetcher fetcher;
    FakePrompter prompter;
    FakeOpener opener;
    UpdateCheck check;
    // The running version is "1.0.1", and the version parser returns the body as it stands.
    explicit Harness(std::string root = "https://example.org/morvel/")
            : check(fetcher, prompter, opener, std::move(root), "1.0.1", BodyIsVersion, Texts) {}
};

}  // namespace

// Any difference in the text counts as a new version, even an older one or one with a trailing
// space. An empty server version never does.
TEST(UpdateCheck, VersionComparisonIsTextInequality) {
    EXPECT_FALSE(IsNewVersionAvailable("1.0.1", "1.0.1"));
    EXPECT_TRUE(IsNewVersionAvailable("1.0.0", "1.0.1"));  // older on the server asks too
    EXPECT_TRUE(IsNewVersionAvailable("1.0.1 ", "1.0.1"));
    EXPECT_TRUE(IsNewVersionAvailable("1.0.1.0", "1.0.1"));
    EXPECT_FALSE(IsNewVersionAvailable("", "1.0.1"));
}

TEST(UpdateCheck, DownloadAddressPerPlatform) {
    // Each platform word maps to its own archive name after the root, and an unknown word gives
    // the root alone.
    EXPECT_EQ(DownloadAddress("https://x/", "lin"), "https://x/morvel_lin.tar.gz");
    EXPECT_EQ(DownloadAddress("https://x/", "win"), "https://x/morvel_win.zip");
    EXPECT_EQ(DownloadAddress("https://x/", "mac"), "https://x/morvel.app.zip");
    EXPECT_EQ(DownloadAddress("https://x/", "bsd"), "https://x/");
    // The tests expect the build's platform word to be "lin", and the archive addresses expected
    // below rely on it.
    EXPECT_EQ(kPlatformWord, "lin");
    EXPECT_EQ(VersionDocumentAddress("https://x/"), "https://x/version.json");
}

// A version is read only from a reached server with status exactly 200; even a 203 counts as a
// failure.
TEST(UpdateCheck, OnlyStatus200Counts) {
    EXPECT_EQ(ServerVersionOf({true, 200, "2.0.0"}, BodyIsVersion), "2.0.0");
    EXPECT_EQ(ServerVersionOf({true, 404, "2.0.0"}, BodyIsVersion), "");
    EXPECT_EQ(ServerVersionOf({true, 203, "2.0.0"}, BodyIsVersion), "");
    EXPECT_EQ(ServerVersionOf({false, 0, "2.0.0"}, BodyIsVersion), "");
}

TEST(UpdateCheck, AsksOnlyForAnotherVersion) {
    struct Case {
        FetchResult answer;
        bool asks;
    } cases[] = {
        {{true, 200, "1.0.1"}, false}, {{true, 200, "1.0.0"}, true},  {{true, 200, "1.1.0"}, true},
        {{true, 200, ""}, false},      {{true, 500, "9.9.9"}, false}, {{false, 0, ""}, false},
    };
    for (const Case& c : cases) {
        // A fresh Harness per case, so each Start sends its own request and the fakes start empty.
        Harness h;
        h.check.Start();
        ASSERT_EQ(h.fetcher.addresses, std::vector<std::string>{"https://example.org/morvel/version.json"});
        EXPECT_FALSE(h.check.finished());
        EXPECT_TRUE(h.prompter.questions.empty());  // nothing before the answer
        h.fetcher.Answer(c.answer);
        EXPECT_TRUE(h.check.finished());
        EXPECT_EQ(h.prompter.questions.size(), c.asks ? 1u : 0u) << c.answer.body;
        EXPECT_TRUE(h.prompter.messages.empty());  // failures are silent
        EXPECT_TRUE(h.opener.opened.empty());
    }
}

TEST(UpdateCheck, YesOpensTheArchiveThenTellsWhatFollows) {
    Harness h;
    h.prompter.answers = {true};
    h.check.Start();
    h.fetcher.Answer({true, 200, "2.0.0"});
    EXPECT_EQ(h.prompter.questions, std::vector<std::string>{"New version?"});
    EXPECT_EQ(h.opener.opened, std::vector<std::string>{"https://example.org/morvel/morvel_lin.tar.gz"});
    EXPECT_EQ(h.prompter.messages, std::vector<std::string>{"After download..."});
}

TEST(UpdateCheck, FailedOpenShowsTheErrorWithTheAddress) {
    Harness h;
    h.prompter.answers = {true};
    // The opener refuses, so the error text is shown with the address in place of %s.
    h.opener.result = false;
    h.check.Start();
    h.fetcher.Answer({true, 200, "2.0.0"});
    EXPECT_EQ(h.prompter.messages,
              std::vector<std::string>{"Cannot open: https://example.org/morvel/morvel_lin.tar.gz"});
}

// The answer arrives on the window's event loop: nothing raised while it is
// handled may leave it. A desktop that throws counts as one that refused.
TEST(UpdateCheck, ARaisingParserOrOpenerEndsTheCheckQuietly) {
    // The check treats an exception from the opener like a refusal and shows the same error
    // message.
    struct ThrowingOpener : FakeOpener {
        bool OpenAddress(const std::string&) override { throw std::runtime_error("no desktop"); }
    };
    ScriptedFetcher fetcher;
    FakePrompter prompter;
    ThrowingOpener opener;
    prompter.answers = {true};
    UpdateCheck raisingOpener(fetcher, prompter, opener, "https://x/", "1.0.1", BodyIsVersion, Texts);
    raisingOpener.Start();
    EXPECT_NO_THROW(fetcher.Answer({true, 200, "2.0.0"}));
    EXPECT_TRUE(raisingOpener.finished());
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"Cannot open: https://x/morvel_lin.tar.gz"});

    // The prompter is shared with the first check, so the count stays at 1: a throwing parser ends
    // the check without asking.
    const VersionParser raisingParser = [](const std::string&) -> std::string { throw std::runtime_error("bad"); };
    UpdateCheck badBody(fetcher, prompter, opener, "https://x/", "1.0.1", raisingParser, Texts);
    badBody.Start();
    EXPECT_NO_THROW(fetcher.Answer({true, 200, "{"}));
    EXPECT_TRUE(badBody.finished());
    EXPECT_EQ(prompter.questions.size(), 1u);
}

TEST(UpdateCheck, NoOpensNothing) {
    Harness h;
    h.prompter.answers = {false};
    h.check.Start();
    h.fetcher.Answer({true, 200, "2.0.0"});
    EXPECT_EQ(h.prompter.questions.size(), 1u);
    EXPECT_TRUE(h.opener.opened.empty());
    EXPECT_TRUE(h.prompter.messages.empty());
}

TEST(UpdateCheck, EmptyRootSendsNothingAndStartRunsOnce) {
    // An empty root sends nothing and leaves the check not started. A second Start on a started
    // check sends no second request.
    Harness none("");
    none.check.Start();
    EXPECT_TRUE(none.fetcher.addresses.empty());
    EXPECT_FALSE(none.check.started());

    Harness h;
    h.check.Start();
    h.check.Start();
    EXPECT_EQ(h.fetcher.addresses.size(), 1u);
}
