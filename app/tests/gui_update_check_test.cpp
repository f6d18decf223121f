// The update check over real HTTPS: a python3 server on the loopback
// interface with certificates that openssl makes for the test.

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

#include "app/core/version_info.h"
#include "app/gui/qt_https_fetcher.h"
#include "app/gui/startup_update_check.h"
#include "app/gui/version_document.h"
#include "app/tests/fake_prompter.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Runs the event loop until `done` or `ms` milliseconds passed.
template <class F>
bool ProcessUntil(F done, int ms) {
    // The loop hands events out in slices of up to 20 ms; done is asked once more at the end, so a
    // condition met at the deadline still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Makes a CA and certificates with a shell script in a temporary folder, starts the python3 server
// there, and reads the first line it prints: a JSON object mapping each kind of endpoint to its
// port. Any failing step returns early with no ports, so ready() is false and the tests stop at
// their first assertion.
class TestServer {
public:
    TestServer() {
        const std::string tools = std::string(MORVEL_SOURCE_DIR) + "/app/tests/tools/";
        const auto made = testing_support::RunCommand("sh " + tools + "make_test_certificates.sh " + dir_.path());
        if (made.exitCode != 0) return;
        const auto ca = QSslCertificate::fromPath(QString::fromStdString(dir_.file("ca.crt")));
        if (ca.isEmpty()) return;
        ca_ = ca;
        server_.setProgram(QStringLiteral("python3"));
        server_.setArguments({QString::fromStdString(tools + "https_test_server.py"), QStringLiteral("--dir"),
                              QString::fromStdString(dir_.path()), QStringLiteral("--own"),
                              QString::fromStdString(GetVersionString()), QStringLiteral("--lifetime"),
                              QStringLiteral("90")});
        server_.start();
        if (!server_.waitForStarted(5000)) return;
        // Up to ten seconds for the server's first line.
        if (!ProcessUntil([&] { return server_.canReadLine(); }, 10000)) return;
        const QJsonObject ports = QJsonDocument::fromJson(server_.readLine()).object();
        for (auto it = ports.begin(); it != ports.end(); ++it) ports_[it.key().toStdString()] = it.value().toInt();
    }
    ~TestServer() {
        // Killed rather than asked to stop; the wait then reaps the process.
        server_.kill();
        server_.waitForFinished(5000);
    }
    // Both the https port and the refused port must have been reported.
    bool ready() const { return ports_.count("https") && ports_.count("refused"); }
    const QList<QSslCertificate>& ca() const { return ca_; }
    // "https://127.0.0.1:<port of kind>/<path>/"
    std::string root(const std::string& kind, const std::string& path) const {
        // Only the http kind gets plain http; foreign, wronghost and refused are https on ports of
        // their own.
        const std::string scheme = kind == "http" ? "http" : "https";
        // at throws for a kind the server did not report.
        return scheme + "://127.0.0.1:" + std::to_string(ports_.at(kind)) + "/" + path + "/";
    }

private:
    TempDir dir_;
    QProcess server_;
    QList<QSslCertificate> ca_;
    std::map<std::string, int> ports_;
};

// The state of one concurrent check: its own prompter, opener and check, and the time it was first
// seen finished.
struct Check {
    std::string name;
    std::string root;
    bool asks;
    FakePrompter prompter;
    FakeOpener opener;
    std::unique_ptr<StartupUpdateCheck> check;
    // Stays -1 until the check is seen finished.
    qint64 finishedAfterMs = -1;
};

}  // namespace

TEST(ParseVersionDocument, TakesOnlyTheVersionString) {
    EXPECT_EQ(ParseVersionDocument(R"({"version": "1.2.3"})"), "1.2.3");
    // A version that is not a string gives an empty result, as every malformed document below
    // does.
    EXPECT_EQ(ParseVersionDocument(R"({"version": 123})"), "");
    EXPECT_EQ(ParseVersionDocument(R"({"release": "1.2.3"})"), "");
    EXPECT_EQ(ParseVersionDocument(R"(["version", "1.2.3"])"), "");
    // Unterminated JSON.
    EXPECT_EQ(ParseVersionDocument(R"({"version": "1.2.3")"), "");
    EXPECT_EQ(ParseVersionDocument(""), "");
}

TEST(UpdateCheckOverHttps, OnlyAGoodAnswerWithAnotherVersionAsks) {
    TestServer server;
    ASSERT_TRUE(server.ready()) << "openssl or python3 missing?";

    std::vector<std::unique_ptr<Check>> checks;
    const auto add = [&](std::string name, std::string root, bool asks) {
        auto c = std::make_unique<Check>();
        c->name = std::move(name);
        c->root = std::move(root);
        c->asks = asks;
        // Each question is declined, so no check opens anything.
        c->prompter.answers = {false};
        c->check = std::make_unique<StartupUpdateCheck>(c->prompter, c->opener, c->root,
                                                        std::make_unique<QtHttpsFetcher>(server.ca()));
        checks.push_back(std::move(c));
    };
    // Of all these, only the older server version and three redirects lead to a question.
    add("equal versions", server.root("https", "equal"), false);
    add("an older server version", server.root("https", "older"), true);
    add("three redirects", server.root("https", "hop2"), true);
    add("404", server.root("https", "404"), false);
    add("no version member", server.root("https", "nomember"), false);
    add("a number member", server.root("https", "number"), false);
    add("bad JSON", server.root("https", "badjson"), false);
    add("an over-cap body", server.root("https", "big"), false);
    add("stalled", server.root("https", "stall"), false);
    add("trickling", server.root("https", "trickle"), false);
    add("a refused port", server.root("refused", "older"), false);
    add("a certificate from outside the CA", server.root("foreign", "older"), false);
    add("a wrong host", server.root("wronghost", "older"), false);
    add("a redirect to http", server.root("https", "tohttp"), false);
    add("four redirects", server.root("https", "hop3"), false);
    add("an http root", server.root("http", "older"), false);

    // All at once: each has a network access manager of its own.
    QElapsedTimer clock;
    clock.start();
    // Every check is started before any is waited on, so the slow ones run side by side.
    for (auto& c : checks) c->check->start();
    ProcessUntil(
        [&] {
            bool all = true;
            for (auto& c : checks) {
                // The time is taken the first time a check is seen finished.
                if (c->finishedAfterMs < 0 && c->check->check().finished()) c->finishedAfterMs = clock.elapsed();
                all = all && c->finishedAfterMs >= 0;
            }
            return all;
        },
        8000);

    for (auto& c : checks) {
        SCOPED_TRACE(c->name);
        EXPECT_GE(c->finishedAfterMs, 0) << "no answer";
        // Each must finish within 6 s, well under the 8 s allowed in total.
        EXPECT_LE(c->finishedAfterMs, 6000);
        EXPECT_EQ(c->prompter.questions.size(), c->asks ? 1u : 0u);
        EXPECT_TRUE(c->prompter.messages.empty());
        EXPECT_TRUE(c->opener.opened.empty());
    }
}

TEST(UpdateCheckOverHttps, YesOpensTheArchiveThenTellsWhatFollows) {
    TestServer server;
    ASSERT_TRUE(server.ready());
    for (const bool opens : {true, false}) {
        FakePrompter prompter;
        FakeOpener opener;
        prompter.answers = {true};
        // Whether opening the browser succeeds decides which message follows.
        opener.result = opens;
        const std::string root = server.root("https", "older");
        StartupUpdateCheck check(prompter, opener, root, std::make_unique<QtHttpsFetcher>(server.ca()));
        check.start();
        ASSERT_TRUE(ProcessUntil([&] { return check.check().finished(); }, 6000));
        EXPECT_EQ(
            prompter.questions,
            std::vector<std::string>{"New Morvel version available. Do you want to open your browser to download it?"});
        // The archive sits directly under the root.
        EXPECT_EQ(opener.opened, std::vector<std::string>{root + "morvel_lin.tar.gz"});
        const std::string expected =
            opens ? "After download is completed, please close Morvel and reinstall."
                  : "Error while trying to open browser for download: " + root + "morvel_lin.tar.gz";
        EXPECT_EQ(prompter.messages, std::vector<std::string>{expected});
    }
}

TEST(UpdateCheckOverHttps, TheSystemCasDoNotTrustTheTestCa) {
    TestServer server;
    ASSERT_TRUE(server.ready());
    FakePrompter prompter;
    FakeOpener opener;
    // Without a handed-in CA the check relies on the system's trust, which does not know the test
    // CA: the request fails and nothing is asked.
    StartupUpdateCheck check(prompter, opener, server.root("https", "older"));  // no CA handed in
    check.start();
    ASSERT_TRUE(ProcessUntil([&] { return check.check().finished(); }, 6000));
    EXPECT_TRUE(prompter.questions.empty());
}

TEST(UpdateCheckOverHttps, AStalledServerDoesNotHoldTheWindowBack) {
    TestServer server;
    ASSERT_TRUE(server.ready());
    FakePrompter prompter;
    FakeOpener opener;
    QWidget window;
    StartupUpdateCheck check(prompter, opener, server.root("https", "stall"),
                             std::make_unique<QtHttpsFetcher>(server.ca()));
    // Nothing starts until the window is shown.
    check.startWhenShown(&window);
    EXPECT_FALSE(check.check().started());
    QElapsedTimer t;
    t.start();
    window.show();
    EXPECT_TRUE(window.isVisible());
    // Showing the window does not wait for the stalling request.
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_TRUE(ProcessUntil([&] { return check.check().started(); }, 1000));
    EXPECT_FALSE(check.check().finished());  // the request runs beside the event loop
    // The window stays responsive while the server stalls.
    bool ticked = false;
    // A timer firing proves the event loop keeps running.
    QTimer::singleShot(50, [&] { ticked = true; });
    EXPECT_TRUE(ProcessUntil([&] { return ticked; }, 1000));
    EXPECT_FALSE(check.check().finished());
    // A stall ends within 6 s, without a question.
    ASSERT_TRUE(ProcessUntil([&] { return check.check().finished(); }, 6000));
    EXPECT_TRUE(prompter.questions.empty());
}

TEST(UpdateCheckOverHttps, ClosingDuringARequestEndsItWithoutAnAnswer) {
    TestServer server;
    ASSERT_TRUE(server.ready());
    FakePrompter prompter;
    FakeOpener opener;
    auto check = std::make_unique<StartupUpdateCheck>(prompter, opener, server.root("https", "stall"),
                                                      std::make_unique<QtHttpsFetcher>(server.ca()));
    check->start();
    // Runs events for 300 ms so the request is under way.
    ProcessUntil([] { return false; }, 300);
    check.reset();  // aborts the request and ends its network thread
    // More events afterwards, so a late answer would have time to reach the prompter.
    ProcessUntil([] { return false; }, 100);
    EXPECT_TRUE(prompter.questions.empty());
}

TEST(UpdateCheckOverHttps, EmptyRootChecksNothing) {
    FakePrompter prompter;
    FakeOpener opener;
    // An empty root leaves start with nothing to do: the check never starts.
    StartupUpdateCheck check(prompter, opener, "");
    check.start();
    EXPECT_FALSE(check.check().started());
}
