#include "app/gui/qt_prompter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace app {

namespace {

// Paths travel as the file system's bytes; Qt holds them as QString.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString StartIn(const std::string& startFolder, const std::string& fileName) {
    if (fileName.empty()) return FromPath(startFolder);
    if (startFolder.empty()) return FromPath(fileName);
    return QDir(FromPath(startFolder)).filePath(FromPath(fileName));
}

}  // namespace

void QtPrompter::ShowMessage(const std::string& text) {
    QMessageBox::information(parent_, QStringLiteral("Morvel"), QString::fromStdString(text));
}

void QtPrompter::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, QStringLiteral("Morvel"), QString::fromStdString(text));
}

bool QtPrompter::Confirm(const std::string& text) {
    return QMessageBox::question(parent_, QStringLiteral("Morvel"), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString v = QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(prompt),
                                            QLineEdit::Normal, QString::fromStdString(value), &ok);
    if (ok) value = v.toStdString();
    return ok;
}

bool QtPrompter::ChooseFolder(const std::string& title, const std::string& startFolder, std::string& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title), FromPath(startFolder));
    if (chosen.isEmpty()) return false;
    folder = ToPath(chosen);
    return true;
}

bool QtPrompter::SaveFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) {
    const QString chosen = QFileDialog::getSaveFileName(parent_, QString::fromStdString(title),
                                                        StartIn(startFolder, fileName), QString::fromStdString(filter));
    if (chosen.isEmpty()) return false;
    fileName = ToPath(chosen);
    return true;
}

bool QtPrompter::OpenFileName(const std::string& title, const std::string& filter, const std::string& startFolder,
                              std::string& fileName) {
    const QString chosen = QFileDialog::getOpenFileName(parent_, QString::fromStdString(title),
                                                        StartIn(startFolder, fileName), QString::fromStdString(filter));
    if (chosen.isEmpty()) return false;
    fileName = ToPath(chosen);
    return true;
}

}  // namespace app
