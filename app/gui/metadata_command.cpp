/*
 * Provides the F3 command that shows and edits the full metadata of the one selected document. The
 * action is registered with the RunHost as a changing command, and showFullMetaData also returns
 * at once while a run is busy. It hands ShowFullMetaData the session's rules, catalog and
 * documents, with a callback into MetadataEditor. It then turns the result kind into a refresh of
 * the list and at most one message. The event filter on the busy widget renames the action when
 * the language changes.
 */
#include "app/gui/metadata_command.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/core/prompter.h"
#include "app/core/session.h"
#include "app/core/write_outcome_text.h"
#include "app/gui/busy_cursor.h"
#include "app/gui/core_text.h"
#include "app/gui/document_selection.h"
#include "app/gui/metadata_editor.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/run_host.h"
#include "app/gui/slot_guard.h"

namespace app {

MetadataCommand::MetadataCommand(Session& session, RunHost& host, Prompter& prompter, DocumentSelection& documents,
                                 MetadataEditor& editor, QWidget* busyWidget, QObject* parent)
        : QObject(parent),
          documents_(documents),
          editor_(editor),
          prompter_(prompter),
          session_(session),
          host_(host),
          busyWidget_(busyWidget) {
    action_ = new QAction(this);
    action_->setObjectName(QStringLiteral("showFullMetaData"));
    action_->setShortcut(QKeySequence(Qt::Key_F3));
    // The command runs inside Guarded with the Prompter.
    connect(action_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { showFullMetaData(); }); });
    retranslate();
    // A change of language reaches widgets only: the list carrying the item tells.
    if (busyWidget_) busyWidget_->installEventFilter(this);
    host_.registerChangingCommand(action_);
}

void MetadataCommand::retranslate() { action_->setText(tr("Show / edit full meta data")); }

bool MetadataCommand::eventFilter(QObject* watched, QEvent* event) {
    if (watched == busyWidget_ && event->type() == QEvent::LanguageChange) retranslate();
    // Events are passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void MetadataCommand::showFullMetaData() {
    if (host_.runBusy()) return;
    const std::vector<std::string> selected = documents_.selectedPaths();
    // With no document or several selected, nothing happens.
    if (selected.size() != 1) return;
    const BusyCursor busy(busyWidget_);

    const MetaDataEditing with{
        session_.rules(),
        session_.catalog(),
        [this](formats::Info& info) { editor_.editMetaData(info); },
        session_.documents(),
    };
    // The folder is read before the edit, so the refresh reloads the folder shown when the command
    // started.
    const std::string folder = documents_.currentFolder();
    const FullMetaDataResult r = ShowFullMetaData(selected.front(), with);
    // A write is a command that changes a file: the last run's report goes.
    if (r.kind == FullMetaDataResult::Written || r.kind == FullMetaDataResult::WriteFailed)
        host_.showRunReport(QString());
    // Only a completed write reloads the folder. It selects the same paths again, with the edited
    // document given to refreshAndReselect.
    if (r.kind == FullMetaDataResult::Written) documents_.refreshAndReselect(folder, selected, selected.front());
    switch (r.kind) {
        case FullMetaDataResult::JpgRefused:
            prompter_.ShowMessage(BytesOf(tr("This function is not available for JPG files.")));
            break;
        case FullMetaDataResult::Vanished:
            prompter_.ShowMessage(BytesOf(tr("%1 is no longer there.").arg(TextOf(r.file))));
            break;
        case FullMetaDataResult::Unreadable:
            prompter_.ShowMessage(BytesOf(tr("%1 could not be read: %2").arg(TextOf(r.file), TextOf(r.detail))));
            break;
        case FullMetaDataResult::WriteFailed:
            prompter_.ShowError(FailureText(r.outcome, FileAction::Write, TranslateCoreText));
            break;
        case FullMetaDataResult::Written:
            // Each value the file changed on writing gets one line after the heading; for example,
            // two such fields give two lines.
            if (!r.notStored.empty()) {
                QString lines;
                for (const ValueNotStored& value : r.notStored)
                    lines +=
                        tr("\n%1: \"%2\" is stored as \"%3\"")
                            .arg(MetadataEditor::keyText(value.field), TextOf(value.entered), TextOf(value.stored));
                prompter_.ShowMessage(
                    BytesOf(tr("%1 cannot hold every value as it was entered:%2").arg(TextOf(r.file), lines)));
            }
            break;
        // Neither case shows a message.
        case FullMetaDataResult::NoFields:
        case FullMetaDataResult::Unchanged: break;
    }
}

}  // namespace app
