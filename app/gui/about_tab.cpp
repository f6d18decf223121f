#include "app/gui/about_tab.h"

#include <QApplication>
#include <QEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/gui/startup_theme.h"

namespace app {

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("aboutText"));
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    rebuild();
}

HelpTexts AboutTab::translatedHelpTexts() {
    HelpTexts t;
    t.howToUse = tr("How to use this app").toStdString();
    t.readsAndWrites =
        tr("Morvel directly reads tags from document files and writes changes back to the files. Any third party "
           "application, such as the search of your desktop, can make use of them. Keep your favourite directory structure - no "
           "need for complicated and expensive Document Management Systems!")
            .toStdString();
    t.supportedFiles =
        tr("The app is currently restricted to the following document files: PDF, Microsoft Office (since 2007: "
           "Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG pictures (tags only), and MP3 audio files (ID 3.1 "
           "only).")
            .toStdString();
    t.fileBrowser = tr("File browser:").toStdString();
    t.firstSelectRoot =
        tr("First select the root directory of your document collection. Select one or multiple files to show or "
           "modify tags. Double-click will open a selected file. Use the context menu (right click) to make changes.")
            .toStdString();
    t.poolOfTags = tr("Pool of tags:").toStdString();
    t.createYourPool =
        tr("Create your personal pool of most frequently used tags and drag & drop tags to the list box above. "
           "Selected files will automatically be tagged. You can also drag & drop existing tags back into your pool "
           "of tags. Alternatively, you can use the right-click menu to add or delete tags.")
            .toStdString();
    t.encryptedPdf =
        tr("A PDF file that is encrypted but opens without a password is read and tagged like any other. A PDF file "
           "that asks for a password to open can be neither read nor tagged.")
            .toStdString();
    t.chooseBackups =
        tr("Choose among Options if and how many backups you want to keep of a file in a hidden folder named "
           "'.backup' just below the original file directory.")
            .toStdString();
    t.indexAndFind = tr("Index and find documents:").toStdString();
    t.findDocuments =
        tr("Morvel keeps a search index of the documents below the root folder and their tags; \"Rebuild search "
           "index\" builds it anew. On the Find tab, look for a tag or a part of a file name, or choose a category; "
           "the filter combines tags and categories with AND or OR and limits the document types and dates.")
            .toStdString();
    return t;
}

std::string AboutTab::currentHelpText() {
    return HelpText(translatedHelpTexts(), HelpTextColour(PaletteIsDark(QApplication::palette())));
}

void AboutTab::rebuild() {
    html_ = currentHelpText();
    browser_->setHtml(QString::fromStdString(html_));
    browser_->setAccessibleName(tr("About Morvel"));
}

void AboutTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

}  // namespace app
