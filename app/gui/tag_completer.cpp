#include "app/gui/tag_completer.h"

#include <QKeyEvent>

#include "formats/tag_list.h"

namespace app {

TagCompleter::TagCompleter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, &TagCompleter::complete);
}

bool TagCompleter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        allowed_ = key != Qt::Key_Backspace && key != Qt::Key_Delete;
    }
    return QObject::eventFilter(watched, event);
}

void TagCompleter::complete(const QString& text) {
    if (!allowed_) return;
    const QByteArray typed = text.toUtf8();
    if (source_) candidates_ = source_();
    const auto completion = formats::AutoComplete(std::string_view(typed.constData(), size_t(typed.size())), candidates_);
    if (!completion) return;
    // The completion counts bytes; the edit counts UTF-16 units.
    const std::string& t = completion->Text;
    const qsizetype start = QString::fromUtf8(t.data(), qsizetype(completion->SelStart)).size();
    const qsizetype length =
        QString::fromUtf8(t.data() + completion->SelStart, qsizetype(completion->SelLength)).size();
    edit_->setText(QString::fromUtf8(t.data(), qsizetype(t.size())));
    edit_->setSelection(int(start), int(length));
}

}  // namespace app
