#pragma once
// The update check: one HTTPS GET of the version document below the update
// root, a comparison with the program's own version, and on a new version
// the offer to open the download in the browser. The request goes through
// an HttpsFetcher, so the window never waits for the network and tests
// answer it themselves.

#include <functional>
#include <string>
#include <string_view>

#include "app/core/document_opener.h"
#include "app/core/prompter.h"

namespace app {

// The answer of one GET: `ok` false when no answer came (no connection, TLS
// refused, timed out, body too large, redirect refused, cancelled).
struct FetchResult {
    bool ok = false;
    int status = 0;
    std::string body;
};

class HttpsFetcher {
public:
    using Done = std::function<void(const FetchResult&)>;
    virtual ~HttpsFetcher() = default;
    // Starts a GET of `address` and returns at once; `done` runs exactly once,
    // later, on the thread that called Get (never from inside Get). It does
    // not run when the fetcher is destroyed first.
    virtual void Get(const std::string& address, Done done) = 0;
};

// The version the server names: its "version" text, "" when there is none.
using VersionParser = std::function<std::string(const std::string& body)>;

// The texts of the offer, translated by the window.
struct UpdateTexts {
    std::string question;            // "New Morvel version available. ..."
    std::string afterDownload;       // "After download is completed, ..."
    std::string openFailedTemplate;  // "... for download: %s", %s the address
};

// root + "version.json".
std::string VersionDocumentAddress(std::string_view root);

// True when the server named a version and its text differs from ours (with
// case, byte for byte: an older version on the server counts too).
bool IsNewVersionAvailable(std::string_view serverVersion, std::string_view ownVersion);

// The server's version from an answer: only status 200 counts; "" otherwise.
std::string ServerVersionOf(const FetchResult& answer, const VersionParser& parse);

// root + the archive of the platform word ("win", "mac", "lin"); the root
// itself for another word.
std::string DownloadAddress(std::string_view root, std::string_view platformWord);

// The platform word of this build.
inline constexpr std::string_view kPlatformWord = "lin";

// Asks the question; on Yes opens the download address and tells the user
// what comes next, or that the browser could not be opened.
void OfferDownload(Prompter& prompter, DocumentOpener& opener, std::string_view root, const UpdateTexts& texts);

// One check: Start sends the request; the answer, when it comes, may lead to
// the offer. Every failure is silent. `root` empty: Start does nothing.
class UpdateCheck {
public:
    UpdateCheck(HttpsFetcher& fetcher, Prompter& prompter, DocumentOpener& opener, std::string root,
                std::string ownVersion, VersionParser parse, std::function<UpdateTexts()> texts);
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    void Start();
    bool started() const { return started_; }
    // The answer came and was handled (offer included).
    bool finished() const { return finished_; }
    // The version the server named ("" until then, or on failure).
    const std::string& serverVersion() const { return serverVersion_; }

private:
    void Answered(const FetchResult& answer);

    HttpsFetcher& fetcher_;
    Prompter& prompter_;
    DocumentOpener& opener_;
    std::string root_, ownVersion_;
    VersionParser parse_;
    std::function<UpdateTexts()> texts_;
    std::string serverVersion_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace app
