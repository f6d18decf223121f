#pragma once
// The About tab: a short user guide as HTML in a read-only text browser
// that opens no links. Built again after every change of language; its
// colour follows the theme the application started with.

#include <QWidget>
#include <string>

#include "app/core/about_text.h"

class QTextBrowser;

namespace app {

class AboutTab : public QWidget {
    Q_OBJECT

public:
    explicit AboutTab(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // The guide as last built.
    const std::string& html() const { return html_; }

    // The guide's texts in the current language.
    static HelpTexts translatedHelpTexts();
    // HelpText in the colour of the application's theme.
    static std::string currentHelpText();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QTextBrowser* browser_ = nullptr;
    std::string html_;
};

}  // namespace app
