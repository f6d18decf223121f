/*
 * Runs the update check: fetches the version document under the root, compares the server's
 * version with the program's, and on a difference asks the user and opens the platform's download
 * address. UpdateCheck::Start sends one request; the fetcher's callback calls Answered, which may
 * call OfferDownload, and then marks the check finished.
 */
#include "app/core/update_check.h"

#include <exception>

#include "app/core/text_template.h"

namespace app {

std::string VersionDocumentAddress(std::string_view root) { return std::string(root) + "version.json"; }

bool IsNewVersionAvailable(std::string_view serverVersion, std::string_view ownVersion) {
    return !serverVersion.empty() && serverVersion != ownVersion;
}

std::string ServerVersionOf(const FetchResult& answer, const VersionParser& parse) {
    // A failed fetch, a non-200 status or no parser all yield an empty version, which never counts
    // as new.
    if (!answer.ok || answer.status != 200 || !parse) return {};
    return parse(answer.body);
}

std::string DownloadAddress(std::string_view root, std::string_view platformWord) {
    std::string address(root);
    if (platformWord == "win")
        address += "morvel_win.zip";
    else if (platformWord == "mac")
        address += "morvel.app.zip";
    else if (platformWord == "lin")
        address += "morvel_lin.tar.gz";
    return address;
}

void OfferDownload(Prompter& prompter, DocumentOpener& opener, std::string_view root, const UpdateTexts& texts) {
    if (!prompter.Confirm(texts.question)) return;
    const std::string address = DownloadAddress(root, kPlatformWord);
    bool opened = false;
    // A refusal, whether by false or by exception, leads to the failure message carrying the
    // address.
    try {
        opened = opener.OpenAddress(address);
    } catch (const std::exception&) {
        // A desktop that raises has refused the address.
    }
    if (opened)
        prompter.ShowMessage(texts.afterDownload);
    else
        prompter.ShowMessage(FillTemplate(texts.openFailedTemplate, {address}));
}

UpdateCheck::UpdateCheck(HttpsFetcher& fetcher, Prompter& prompter, DocumentOpener& opener, std::string root,
                         std::string ownVersion, VersionParser parse, std::function<UpdateTexts()> texts)
        : fetcher_(fetcher),
          prompter_(prompter),
          opener_(opener),
          root_(std::move(root)),
          ownVersion_(std::move(ownVersion)),
          parse_(std::move(parse)),
          texts_(std::move(texts)) {}

void UpdateCheck::Start() {
    // started_ makes repeated calls do nothing, so at most one request is ever sent.
    if (started_ || root_.empty()) return;
    started_ = true;
    // The answer arrives on the window's event loop: nothing may leave it.
    fetcher_.Get(VersionDocumentAddress(root_), [this](const FetchResult& answer) {
        try {
            Answered(answer);
        } catch (const std::exception&) {
            // finished_ is still set, so an exception in parsing or the offer ends the check
            // without reaching the event loop.
            finished_ = true;  // failures are silent
        }
    });
}

void UpdateCheck::Answered(const FetchResult& answer) {
    serverVersion_ = ServerVersionOf(answer, parse_);
    if (IsNewVersionAvailable(serverVersion_, ownVersion_))
        OfferDownload(prompter_, opener_, root_, texts_ ? texts_() : UpdateTexts{});
    finished_ = true;
}

}  // namespace app
