#pragma once
// A Prompter with scripted answers that records what it was shown.

#include <deque>
#include <string>
#include <vector>

#include "app/core/prompter.h"

namespace app {

class FakePrompter : public Prompter {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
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

    std::vector<std::string> messages, questions;
    std::deque<bool> answers;
    std::deque<std::string> inputs;
};

}  // namespace app
