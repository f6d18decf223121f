#include "app/gui/qt_prompter.h"

#include <QInputDialog>
#include <QMessageBox>

namespace app {

void QtPrompter::ShowMessage(const std::string& text) {
    QMessageBox::information(parent_, QStringLiteral("Morvel"), QString::fromStdString(text));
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

}  // namespace app
