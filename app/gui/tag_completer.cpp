/*
 * Offers completions for a tag typed into a line edit. An event filter records whether the last
 * key pressed was Backspace or Delete. The textEdited signal, sent only for user edits, calls
 * complete. complete sets the completed text with the added part selected, converting byte offsets
 * into UTF-16 positions.
 */
#include "app/gui/tag_completer.h"

#include <QKeyEvent>

#include "app/gui/qstring_bytes.h"
#include "formats/tag_list.h"

namespace app {

// The completer is a child of the edit, so Qt deletes it with the edit.
TagCompleter::TagCompleter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, &TagCompleter::complete);
}

bool TagCompleter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Every key press resets the flag, so one deletion blocks only the completion it causes.
        allowed_ = key != Qt::Key_Backspace && key != Qt::Key_Delete;
    }
    return QObject::eventFilter(watched, event);
}

void TagCompleter::complete(const QString& text) {
    if (!allowed_) return;
    const std::string typed = BytesOf(text);
    // A source, when set, replaces the stored candidates at each completion.
    if (source_) candidates_ = source_();
    const auto completion = formats::AutoComplete(typed, candidates_);
    if (!completion) return;
    // The completion counts bytes; the edit counts UTF-16 units.
    const std::string_view t = completion->Text;
    // The offsets are converted by measuring the UTF-16 length of each piece. For example, the
    // text "éte" with SelStart 2 and SelLength 2 bytes gives start 1 and length 2 units.
    const qsizetype start = TextOf(t.substr(0, completion->SelStart)).size();
    const qsizetype length = TextOf(t.substr(completion->SelStart, completion->SelLength)).size();
    edit_->setText(TextOf(t));
    edit_->setSelection(int(start), int(length));
}

}  // namespace app
