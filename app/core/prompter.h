#pragma once
// Every message, question, input box and file or folder dialog of the
// application goes through a Prompter, so tests can answer them. The window
// supplies one built on Qt's dialogs; tests supply scripted answers.

#include <string>

namespace app {

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message captioned "Morvel".
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal message captioned "Morvel" that reports a failure (with the
    // error icon); by default an ordinary message.
    virtual void ShowError(const std::string& text) { ShowMessage(text); }
    // A Yes/No question captioned "Morvel"; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // A text input box; false when cancelled.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // A folder dialog starting in `startFolder`; false when cancelled,
    // otherwise `folder` holds the folder chosen.
    virtual bool ChooseFolder(const std::string& title, const std::string& startFolder, std::string& folder) = 0;
    // A save dialog: `filter` as Qt writes it ("Pool files (*.dat)"), starting
    // in `startFolder` with `fileName` proposed. False when cancelled.
    virtual bool SaveFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) = 0;
    // An open dialog for an existing file. False when cancelled.
    virtual bool OpenFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) = 0;
};

}  // namespace app
