#pragma once
// Every message, question and input box of the application goes through a
// Prompter, so tests can answer them. The window supplies one built on
// message boxes; tests supply scripted answers.

#include <string>

namespace app {

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message captioned "Morvel".
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question captioned "Morvel"; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // A text input box; false when cancelled.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

}  // namespace app
