/*
 * Declares the Prompter that asks through Qt dialogs; the widget it holds becomes the parent of
 * every box it opens and can be swapped with setParent.
 */
#pragma once

#include <QWidget>

#include "app/core/prompter.h"

namespace app {

// Message boxes, input boxes and file dialogs captioned "Morvel", parented to a window.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    // Affects only the dialogs opened after the call.
    void setParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool ChooseFolder(const std::string& title, const std::string& startFolder, std::string& folder) override;
    bool SaveFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                      std::string& fileName) override;
    bool OpenFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                      std::string& fileName) override;

private:
    // Not owned; may be null, and then the dialogs open without a parent window.
    QWidget* parent_;
};

}  // namespace app
