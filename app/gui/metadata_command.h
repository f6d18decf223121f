#pragma once
// "Show / edit full meta data" (F3) of the document list: opens the metadata
// window on the one selected document and writes the edits back, with a
// backup copy, keeping the index in step. Afterwards the document list shows
// the document's tags as it now holds them, and so does the tag list.

#include <QObject>
#include <string>

#include "app/core/metadata_editing.h"

class QAction;
class QWidget;

namespace app {

class DocumentSelection;
class MetadataEditor;
class Prompter;
class RunHost;
class Session;

class MetadataCommand : public QObject {
    Q_OBJECT

public:
    // The command is disabled (and ignored) while a run of `host` is busy.
    // `busyWidget` shows the busy cursor while the command runs (the document list).
    MetadataCommand(Session& session, RunHost& host, Prompter& prompter, DocumentSelection& documents,
                    MetadataEditor& editor, QWidget* busyWidget, QObject* parent = nullptr);

    // The menu item, with F3; give it to the document list.
    QAction* action() const { return action_; }

    // The command: nothing unless exactly one document is selected.
    void showFullMetaData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menu item's text in the current language.
    void retranslate();
    DocumentSelection& documents_;
    MetadataEditor& editor_;
    Prompter& prompter_;
    Session& session_;
    RunHost& host_;
    QWidget* busyWidget_;
    QAction* action_;
};

}  // namespace app
