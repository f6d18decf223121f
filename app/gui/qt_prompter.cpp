/*
 * Answers the Prompter's questions with Qt's modal dialogs, crossing texts as UTF-8 and paths as
 * file-system bytes. Each method that fills an out-parameter leaves it untouched and returns false
 * when the user cancels. The save and the open dialog share ChooseFile, which differs only in the
 * QFileDialog function it is handed.
 */
#include "app/gui/qt_prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "app/gui/qstring_bytes.h"

namespace app {

namespace {

// Example: folder "/home/a" and file "x.dat" give "/home/a/x.dat"; an empty file name gives the
// folder alone; an empty folder gives the file name as it stands.
QString StartIn(const std::string& startFolder, const std::string& fileName) {
    if (fileName.empty()) return DisplayPath(startFolder);
    if (startFolder.empty()) return DisplayPath(fileName);
    return QDir(DisplayPath(startFolder)).filePath(DisplayPath(fileName));
}

// A file chosen in a save or an open dialog (`dialog` is one of QFileDialog's
// two), as a path; false when the user cancelled.
using FileDialog = QString (*)(QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options);

// `fileName` is in and out: its old value seeds where the dialog starts, and the chosen path
// replaces it.
bool ChooseFile(FileDialog dialog, QWidget* parent, const std::string& title, const std::string& filter,
                const std::string& startFolder, std::string& fileName) {
    const QString chosen =
        dialog(parent, TextOf(title), StartIn(startFolder, fileName), TextOf(filter), nullptr, QFileDialog::Options());
    // QFileDialog's static functions give an empty string when the user cancels.
    if (chosen.isEmpty()) return false;
    fileName = PathOf(chosen);
    return true;
}

}  // namespace

void QtPrompter::ShowMessage(const std::string& text) {
    QMessageBox::information(parent_, QStringLiteral("Morvel"), TextOf(text));
}

void QtPrompter::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, QStringLiteral("Morvel"), TextOf(text));
}

bool QtPrompter::Confirm(const std::string& text) {
    // Only the Yes button returns true; any other way out of the box counts as no.
    return QMessageBox::question(parent_, QStringLiteral("Morvel"), TextOf(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool QtPrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString v =
        QInputDialog::getText(parent_, TextOf(caption), TextOf(prompt), QLineEdit::Normal, TextOf(value), &ok);
    // `value` is replaced only on OK, also when the accepted text is empty.
    if (ok) value = BytesOf(v);
    return ok;
}

bool QtPrompter::ChooseFolder(const std::string& title, const std::string& startFolder, std::string& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(parent_, TextOf(title), DisplayPath(startFolder));
    if (chosen.isEmpty()) return false;
    folder = PathOf(chosen);
    return true;
}

bool QtPrompter::SaveFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) {
    return ChooseFile(&QFileDialog::getSaveFileName, parent_, title, filter, startFolder, fileName);
}

bool QtPrompter::OpenFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) {
    return ChooseFile(&QFileDialog::getOpenFileName, parent_, title, filter, startFolder, fileName);
}

}  // namespace app
