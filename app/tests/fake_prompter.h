#pragma once
// A Prompter with scripted answers that records what it was shown, and a
// DocumentOpener that records what it was asked to open.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/document_opener.h"
#include "app/core/prompter.h"

namespace app {

class FakePrompter : public Prompter {
public:
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
    }
    // An error is a message too; `errors` holds those shown as errors.
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        ShowMessage(text);
    }
    bool Confirm(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    bool InputQuery(const std::string&, const std::string& prompt, std::string& value) override {
        questions.push_back(prompt);
        if (inputs.empty()) return false;
        value = inputs.front();
        inputs.pop_front();
        return true;
    }
    // Folder and file dialogs take their answers from `paths`: a value is
    // the path chosen, nullopt (or nothing left) a Cancel.
    bool ChooseFolder(const std::string& title, const std::string& startFolder, std::string& folder) override {
        return Answer("folder: " + title, startFolder, folder);
    }
    bool SaveFileName(const std::string& title, const std::string&, const std::string& startFolder,
                      std::string& fileName) override {
        return Answer("save: " + title, startFolder, fileName);
    }
    bool OpenFileName(const std::string& title, const std::string&, const std::string& startFolder,
                      std::string& fileName) override {
        return Answer("open: " + title, startFolder, fileName);
    }

    std::vector<std::string> messages, errors, questions;
    // Called with each message while it is shown, to look at the window behind it.
    std::function<void(const std::string&)> onMessage;
    std::deque<bool> answers;
    std::deque<std::string> inputs;
    std::deque<std::optional<std::string>> paths;
    std::vector<std::string> dialogs;       // "folder: <title>", "save: <title>", "open: <title>"
    std::vector<std::string> dialogStarts;  // the start folder of each dialog

private:
    bool Answer(std::string dialog, const std::string& start, std::string& out) {
        dialogs.push_back(std::move(dialog));
        dialogStarts.push_back(start);
        if (paths.empty()) return false;
        const auto a = paths.front();
        paths.pop_front();
        if (!a) return false;
        out = *a;
        return true;
    }
};

class FakeOpener : public DocumentOpener {
public:
    bool OpenPath(const std::string& path) override {
        opened.push_back(path);
        return result;
    }
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return result;
    }
    std::vector<std::string> opened;
    bool result = true;
};

}  // namespace app
