/*
 * Shows a user guide as HTML in a read-only browser. translatedHelpTexts gathers each paragraph
 * through tr, and currentHelpText hands them to HelpText with a colour chosen by whether the
 * application palette is dark. rebuild puts the result into the browser and keeps it in html_. The
 * constructor builds it once, and changeEvent builds it again on each language change.
 */
#include "app/gui/about_tab.h"

#include <QApplication>
#include <QEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/gui/qstring_bytes.h"
#include "app/gui/startup_theme.h"

namespace app {

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("aboutText"));
    // Neither setting lets a click on a link navigate the browser or open an external program, so
    // the guide stays in place.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    rebuild();
}

// Static and stateless: each call returns fresh translations in the AboutTab context, so it
// reflects the language installed at the time of the call.
HelpTexts AboutTab::translatedHelpTexts() {
    HelpTexts t;
    t.howToUse = BytesOf(tr("How to use this app"));
    t.readsAndWrites = BytesOf(
        tr("Morvel directly reads tags from document files and writes changes back to the files. Any third party "
           "application, such as the search of your desktop, can make use of them. Keep your favourite directory "
           "structure - no "
           "need for complicated and expensive Document Management Systems!"));
    t.supportedFiles = BytesOf(
        tr("The app is currently restricted to the following document files: PDF, Microsoft Office (since 2007: "
           "Word, Excel, PowerPoint), LibreOffice/OpenOffice, JPG pictures (tags only), and MP3 audio files (ID 3.1 "
           "only)."));
    t.fileBrowser = BytesOf(tr("File browser:"));
    t.firstSelectRoot = BytesOf(
        tr("First select the root directory of your document collection. Select one or multiple files to show or "
           "modify tags. Double-click will open a selected file. Use the context menu (right click) to make changes."));
    t.poolOfTags = BytesOf(tr("Pool of tags:"));
    t.createYourPool = BytesOf(
        tr("Create your personal pool of most frequently used tags and drag & drop tags to the list box above. "
           "Selected files will automatically be tagged. You can also drag & drop existing tags back into your pool "
           "of tags. Alternatively, you can use the right-click menu to add or delete tags."));
    t.encryptedPdf = BytesOf(
        tr("A PDF file that is encrypted but opens without a password is read and tagged like any other. A PDF file "
           "that asks for a password to open can be neither read nor tagged."));
    t.chooseBackups =
        BytesOf(tr("Choose among Options if and how many backups you want to keep of a file in a hidden folder named "
                   "'.backup' just below the original file directory."));
    t.indexAndFind = BytesOf(tr("Index and find documents:"));
    t.findDocuments = BytesOf(
        tr("Morvel keeps a search index of the documents below the root folder and their tags; \"Rebuild search "
           "index\" builds it anew. On the Find tab, look for a tag or a part of a file name, or choose a category; "
           "the filter combines tags and categories with AND or OR and limits the document types and dates."));
    return t;
}

std::string AboutTab::currentHelpText() {
    // The palette is read at each call; a palette change alone does not lead here again, only a
    // language change or a new tab does.
    return HelpText(translatedHelpTexts(), HelpTextColour(PaletteIsDark(QApplication::palette())));
}

void AboutTab::rebuild() {
    // Kept before it is shown, so html() returns exactly the text in the browser.
    html_ = currentHelpText();
    browser_->setHtml(TextOf(html_));
    // Set again here because its translation changes with the language too.
    browser_->setAccessibleName(tr("About Morvel"));
}

void AboutTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

}  // namespace app
