/*
 * Exercises the pool tree, the tree view of the tag pool stored in keywords.dat. PoolFixture
 * writes a pool file, loads it through the session's PoolStore into the TagPool, builds a PoolTree
 * over it and records every tag the tree asks to apply. Tests drive the context-menu actions,
 * drags, drops and double clicks through real Qt events. After each step they check the tree, the
 * pool's serialization and the file on disk, together with the prompter's questions and messages.
 * Changes are expected to be written to the file at once; a failed write leaves the pool changed
 * and the file as it was.
 */
#include "app/gui/pool_tree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "app/gui/pool_drag.h"
#include "app/tests/documents_window.h"
#include "app/tests/session_harness.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Categories at the start of a line, tags one tab in, lines ending in CRLF; Q1 sits two tabs in
// under 2024. Several tests compare the file with this exact text, so changing it changes their
// expected results.
const std::string kPool = "Colours\r\n\tRed\r\nProjects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n\t2024\r\n\t\tQ1\r\n";

// Reads the bytes without any line-ending translation, so comparisons with CRLF text are exact.
std::string ReadText(const std::string& path) {
    const auto bytes = platform::ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

// A pool tree over keywords.dat in a temporary data folder.
struct PoolFixture : SessionHarness {
    // Given to the session as its program folder.
    TempDir program;
    TempDir folder;  // the documents the list shows
    DocumentsWindow view{catalog, host};
    TagPool& pool = session.pool();
    PoolStore& store = session.poolStore();
    std::unique_ptr<PoolTree> tree;
    // Tags asked for through applyTagRequested, in the order asked.
    std::vector<std::string> applied;

    explicit PoolFixture(const std::string& file = kPool) {
        testing_support::WriteText(store.path(), file);
        // The fixture expects false from loadAtStart for every file it is given.
        EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
        session.setProgramDir(program.path() + "/");
        tree = std::make_unique<PoolTree>(session, host, prompter, *view.documents);
        QObject::connect(tree.get(), &PoolTree::applyTagRequested,
                         [this](const QString& t) { applied.push_back(t.toStdString()); });
        tree->resize(300, 600);
        tree->show();
        tree->expandAll();
    }

    QTreeWidgetItem* item(const std::string& text) const {
        const auto found = tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        // Texts must be unique across all levels, as every lookup expects exactly one match.
        EXPECT_EQ(found.size(), 1) << text;
        return found.value(0);
    }
    const TagPool::Node* node(const std::string& text) const { return tree->nodeOf(item(text)); }
    QPoint at(const std::string& text) const { return tree->visualItemRect(item(text)).center(); }
    std::string file() const { return ReadText(store.path()); }

    // Qt delivers a move or a drop only after an enter, as a real drag does.
    bool dragOver(const std::string& target, QMimeData* mime) {
        const QPoint p = at(target);
        QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        return enter.isAccepted() && move.isAccepted();
    }
    // The drop's end: Copy, or Ignore.
    Qt::DropAction drop(const std::string& target, QMimeData* mime) {
        dragOver(target, mime);
        QDropEvent ev(QPointF(at(target)), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &ev);
        return ev.isAccepted() ? ev.dropAction() : Qt::IgnoreAction;
    }
    void doubleClick(const std::string& text) {
        const QPoint p = at(text);
        const QPointF global = tree->viewport()->mapToGlobal(QPointF(p));
        // Press, release, double click, release: the order a real double click produces; releases
        // carry no held button.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent ev(type, QPointF(p), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &ev);
        }
    }
};

}  // namespace

TEST(PoolTree, ShowsThePoolWithImagesAndMenuStates) {
    PoolFixture f;
    // Two distinct pixmaps give distinct cache keys, so each item's icon can be matched to the one
    // it should show.
    const QIcon category(QPixmap(8, 8)), tag(QPixmap(4, 4));
    f.tree->setNodeIcons(category, tag);
    EXPECT_EQ(f.tree->topLevelItemCount(), 3);
    EXPECT_EQ(f.item("Colours")->icon(0).cacheKey(), category.cacheKey());
    EXPECT_EQ(f.item("Red")->icon(0).cacheKey(), tag.cacheKey());
    EXPECT_EQ(f.item("Q1")->icon(0).cacheKey(), tag.cacheKey());
    EXPECT_FALSE(f.tree->accessibleName().isEmpty());

    const QList<QAction*> actions = f.tree->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), "Add category");
    EXPECT_EQ(actions[1]->text(), "Add tag");
    EXPECT_EQ(actions[2]->text(), "Delete item");
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), "Backup Pool of Tags");
    EXPECT_EQ(actions[5]->text(), "Restore Pool of Tags");

    auto states = [&] {
        return std::vector<bool>{f.tree->addCategoryAction()->isEnabled(), f.tree->addTagAction()->isEnabled(),
                                 f.tree->deleteItemAction()->isEnabled()};
    };
    // With no current item only Add category is enabled; a category enables all three; a tag, at
    // any depth, disables Add tag.
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
    f.tree->setCurrentItem(f.item("Projects"));
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true}));
    f.tree->setCurrentItem(f.item("Alpha"));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
    f.tree->setCurrentItem(f.item("Q1"));  // deeper: unchanged
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(f.tree->backupAction()->isEnabled());
    EXPECT_TRUE(f.tree->restoreAction()->isEnabled());
}

TEST(PoolTree, CommandsAskAnswerAndWriteTheFile) {
    PoolFixture f;
    int categories = 0;
    QObject::connect(f.tree.get(), &PoolTree::categoriesChanged, [&] { ++categories; });

    // A category Red while a tag Red exists.
    f.prompter.inputs = {"Red"};
    f.tree->addCategoryAction()->trigger();
    EXPECT_EQ(f.prompter.questions.back(), "Add a category name");
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Category already exists."});
    EXPECT_EQ(f.file(), kPool);

    // Tabs and line breaks cannot be stored.
    f.prompter.inputs = {"a\tb"};
    f.tree->addCategoryAction()->trigger();
    EXPECT_EQ(f.prompter.messages.back(), "A tag or category cannot contain tabs or line breaks.");

    // A category Blue, written at once; then the tag Blue under Colours.
    f.prompter.inputs = {"  Blue"};
    f.tree->addCategoryAction()->trigger();
    EXPECT_EQ(f.file(), "Blue\r\n" + kPool);
    // categoriesChanged fires for the new category but not for the new tag.
    EXPECT_EQ(categories, 1);
    f.tree->setCurrentItem(f.item("Projects"));
    f.prompter.inputs = {"Red"};
    f.tree->addTagAction()->trigger();
    // The tag Red exists under Colours, so adding it under Projects is refused; the tag name must
    // be unique in the whole pool.
    EXPECT_EQ(f.prompter.messages.back(), "This tag already exists.");
    f.prompter.inputs = {"Blue"};
    f.tree->addTagAction()->trigger();
    EXPECT_EQ(f.prompter.questions.back(), "Add a tag");
    EXPECT_EQ(f.file(),
              "Blue\r\nColours\r\n\tRed\r\nProjects\r\n\tAlpha\r\n\tBeta\r\n\tBlue\r\nYears\r\n\t2024\r\n\t\tQ1\r\n");
    EXPECT_EQ(categories, 1);
    // Three messages so far: Red refused as category, the tab, Red refused as tag.
    EXPECT_EQ(f.prompter.messages.size(), 3u);

    // Delete: No keeps it, Yes deletes the category with its tags and writes the file.
    f.tree->setCurrentItem(f.item("Projects"));
    // The two answers serve two triggers: No keeps Projects, Yes deletes it with its tags.
    f.prompter.answers = {false, true};
    f.tree->deleteItemAction()->trigger();
    EXPECT_EQ(f.prompter.questions.back(), "Are you sure you want to delete this item?");
    EXPECT_NE(f.file().find("Projects"), std::string::npos);
    f.tree->deleteItemAction()->trigger();
    EXPECT_EQ(f.file(), "Blue\r\nColours\r\n\tRed\r\nYears\r\n\t2024\r\n\t\tQ1\r\n");
    EXPECT_EQ(categories, 2);

    // With "Confirm_Delete_tag" off there is no question.
    f.ini.Write(platform::settings::kConfirmDeleteTag, false);
    const size_t asked = f.prompter.questions.size();
    f.tree->setCurrentItem(f.item("Red"));
    f.tree->deleteItemAction()->trigger();
    EXPECT_EQ(f.prompter.questions.size(), asked);
    EXPECT_EQ(f.file(), "Blue\r\nColours\r\nYears\r\n\t2024\r\n\t\tQ1\r\n");
}

TEST(PoolTree, AFailedWriteIsShownAndThePoolKeepsTheChange) {
    const struct {
        const char* cause;
        bool readOnly;  // else: a file size limit stops the write, as a full disk would
    } cases[] = {{"the file or its new metadata is too large.", false}, {"the file is read-only.", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        PoolFixture f;
        // A 3000-character category makes the written file larger than the 1000-byte limit.
        f.prompter.inputs = {std::string(3000, 'x')};
        if (c.readOnly) platform::SetReadOnly(f.store.path(), true);
        {
            const testing_support::FileSizeLimit limit(c.readOnly ? 1 << 30 : 1000);
            f.tree->addCategoryAction()->trigger();
        }
        ASSERT_EQ(f.prompter.messages.size(), 1u);
        EXPECT_EQ(f.prompter.messages[0],
                  "The pool of tags could not be saved.\n\"" + f.store.path() + "\" could not be written: " + c.cause);
        EXPECT_EQ(f.file(), kPool);
        EXPECT_EQ(platform::IsReadOnly(f.store.path()), c.readOnly);
        // Four top-level items: the pool and the tree keep the new category though the file was
        // not written.
        EXPECT_EQ(f.tree->topLevelItemCount(), 4);
    }
}

TEST(PoolTree, DragsInsideThePool) {
    PoolFixture f;
    // A node drag carries the node's ID and its text.
    auto nodeDrag = [&](const std::string& text) { return MakePoolNodeDrag(f.node(text)->id(), text); };

    // A tag onto another category moves it; the drop ends with Copy.
    std::unique_ptr<QMimeData> alpha(nodeDrag("Alpha"));
    EXPECT_TRUE(f.dragOver("Colours", alpha.get()));
    // Moving a tag onto another category ends with Copy.
    EXPECT_EQ(f.drop("Colours", alpha.get()), Qt::CopyAction);
    EXPECT_EQ(f.item("Alpha")->parent(), f.item("Colours"));
    EXPECT_EQ(f.pool.categoryOfTag("Alpha"), "Colours");

    // A category onto a category, and a tag onto a tag, change nothing and end with Ignore.
    std::unique_ptr<QMimeData> years(nodeDrag("Years"));
    EXPECT_EQ(f.drop("Projects", years.get()), Qt::IgnoreAction);
    std::unique_ptr<QMimeData> beta(nodeDrag("Beta"));
    EXPECT_EQ(f.drop("Red", beta.get()), Qt::IgnoreAction);
    const std::string moved = "Colours\r\n\tAlpha\r\n\tRed\r\nProjects\r\n\tBeta\r\nYears\r\n\t2024\r\n\t\tQ1\r\n";
    // In the serialized pool Alpha comes before Red, so tags within a category are kept in sorted
    // order.
    EXPECT_EQ(SerializePool(f.pool), moved);

    // The drop wrote the file at once; the drops that changed nothing wrote nothing more.
    EXPECT_EQ(f.file(), moved);
}

TEST(PoolTree, DragsFromTheTagListAndForeignDrags) {
    PoolFixture f;
    std::unique_ptr<QMimeData> gamma(MakeTagEntryDrag("Gamma"));
    EXPECT_TRUE(f.dragOver("Projects", gamma.get()));
    // A tag list entry dropped on a category is added as a tag there.
    EXPECT_EQ(f.drop("Projects", gamma.get()), Qt::CopyAction);
    EXPECT_EQ(f.item("Gamma")->parent(), f.item("Projects"));

    // A text the pool already holds is refused while over the pool.
    for (const char* held : {"Beta", "Years", " Red"}) {
        std::unique_ptr<QMimeData> entry(MakeTagEntryDrag(held));
        EXPECT_FALSE(f.dragOver("Projects", entry.get())) << held;
    }
    // Onto a tag: nothing.
    std::unique_ptr<QMimeData> delta(MakeTagEntryDrag("Delta"));
    // A tag list entry dropped onto a tag changes nothing.
    EXPECT_EQ(f.drop("Alpha", delta.get()), Qt::IgnoreAction);

    // Drags from elsewhere: plain text, or our types without this process's token.
    QMimeData text;
    text.setText("Delta");
    EXPECT_FALSE(f.dragOver("Projects", &text));
    EXPECT_EQ(f.drop("Projects", &text), Qt::IgnoreAction);
    QMimeData forged;
    // Data of this program's types whose token is not this process's token is refused, for entries
    // and for nodes alike.
    forged.setData(kTagEntryMimeType, "00000000-0000-0000-0000-000000000000\nDelta");
    EXPECT_FALSE(f.dragOver("Projects", &forged));
    QMimeData forgedNode;
    forgedNode.setData(kPoolNodeMimeType,
                       "token\n" + QByteArray::number(qulonglong(f.node("Alpha")->id())) + "\nAlpha");
    EXPECT_FALSE(f.dragOver("Colours", &forgedNode));
    EXPECT_EQ(f.drop("Colours", &forgedNode), Qt::IgnoreAction);
    // The forged node drag left Alpha where the earlier drop put it.
    EXPECT_EQ(f.item("Alpha")->parent(), f.item("Projects"));
}

TEST(PoolTree, ThePoolsDragCarriesTheTextForTheTagList) {
    PoolFixture f;
    // A text with a non-ASCII byte and a trailing space must come back byte for byte.
    const std::string latin1 = "Caf\xE9 ";
    f.pool.add(f.node("Projects"), latin1);
    f.tree->rebuild();
    std::unique_ptr<QMimeData> mime(MakePoolNodeDrag(42, latin1));
    EXPECT_EQ(PoolTextOfDrag(mime.get()), latin1);
    EXPECT_EQ(PoolNodeOfDrag(mime.get()), 42u);
    // A node drag is not read as a tag list entry.
    EXPECT_FALSE(TagEntryOfDrag(mime.get()));
    // The tree's own drag data carries the item's text.
    std::unique_ptr<QMimeData> fromTree(f.tree->model()->mimeData({f.tree->indexFromItem(f.item("Alpha"))}));
    EXPECT_EQ(PoolTextOfDrag(fromTree.get()), "Alpha");
}

TEST(PoolTree, DoubleClickAppliesATagToTheSelectedDocuments) {
    PoolFixture f("Projects\r\n\tAlpha \r\nYears\r\n\t2024\r\n");
    f.tree->collapseAll();
    f.tree->expandItem(f.item("Projects"));

    // With no document selected, a double click on a tag applies nothing.
    f.doubleClick("Alpha ");  // no document selected
    EXPECT_TRUE(f.applied.empty());

    testing_support::WriteText(f.folder.file("a.pdf"), "x");
    f.view.Open(f.folder.path() + "/");
    f.view.Click(0);
    f.doubleClick("Alpha ");
    // The trailing space of the pool text is trimmed before the tag is applied.
    EXPECT_EQ(f.applied, std::vector<std::string>{"Alpha"});

    f.doubleClick("Years");  // a category only opens
    EXPECT_EQ(f.applied.size(), 1u);
    // A double click on a category expands it and applies nothing.
    EXPECT_TRUE(f.item("Years")->isExpanded());

    FakeRunHost& host = f.host;
    host.busy = true;
    // While the host is busy a double click applies nothing; once it is free, the same double
    // click applies.
    f.doubleClick("2024");
    EXPECT_EQ(f.applied.size(), 1u);
    host.busy = false;
    f.doubleClick("2024");
    EXPECT_EQ(f.applied, (std::vector<std::string>{"Alpha", "2024"}));
}

TEST(PoolTree, BackupAndRestoreThroughTheMenu) {
    PoolFixture f;
    TempDir backups;
    int categories = 0;
    QObject::connect(f.tree.get(), &PoolTree::categoriesChanged, [&] { ++categories; });

    // First use, Cancel: "" in "BackupPath".
    f.tree->backupAction()->trigger();
    EXPECT_EQ(f.prompter.dialogs.back(), "save: Backup your Pool of Tags");
    EXPECT_EQ(f.ini.Stored(platform::settings::kBackupPath), "");

    f.prompter.paths = {backups.file("pool.dat")};
    f.tree->backupAction()->trigger();
    EXPECT_EQ(ReadText(backups.file("pool.dat")), kPool);
    // After a backup, BackupPath holds the folder of the chosen file, with a trailing separator.
    EXPECT_EQ(f.ini.Stored(platform::settings::kBackupPath), backups.path() + "/");

    // A folder as target.
    f.prompter.paths = {backups.path()};
    f.tree->backupAction()->trigger();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_NE(f.prompter.messages[0].find(backups.path()), std::string::npos);

    // A damaged file: message with file and line, the pool as it was.
    testing_support::WriteText(backups.file("damaged.dat"), "A\r\n\tb\r\n\t\t\tc\r\n");
    f.prompter.paths = {backups.file("damaged.dat")};
    f.tree->restoreAction()->trigger();
    EXPECT_EQ(f.prompter.dialogs.back(), "open: Restore your Pool of Tag from previously saved file");
    // The restore dialog starts in the remembered backup folder.
    EXPECT_EQ(f.prompter.dialogStarts.back(), backups.path() + "/");
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_NE(f.prompter.messages[1].find(backups.file("damaged.dat") + ", line 3"), std::string::npos);
    EXPECT_EQ(SerializePool(f.pool), kPool);

    // A good file replaces the pool in the tree and in keywords.dat.
    testing_support::WriteText(backups.file("other.dat"), "Other\r\n\tone\r\n");
    f.prompter.paths = {backups.file("other.dat")};
    f.tree->restoreAction()->trigger();
    // A good file replaces the tree and keywords.dat, and categoriesChanged fires once.
    EXPECT_EQ(f.tree->topLevelItemCount(), 1);
    EXPECT_EQ(f.tree->topLevelItem(0)->text(0), "Other");
    EXPECT_EQ(categories, 1);
    EXPECT_EQ(f.file(), "Other\r\n\tone\r\n");
}

TEST(PoolTree, TheStartNoticeNamesFileLineAndCopy) {
    PoolFixture f;
    PoolStartNotice notice;
    notice.file = "/data/keywords.dat";
    notice.error = PoolReadError::LevelJump;
    notice.line = 7;
    notice.keptCopy = "/data/keywords.dat.bad";
    // The notice text names the file with the line of the error, and the kept copy.
    const QString text = f.tree->startNoticeText(notice);
    EXPECT_TRUE(text.contains("/data/keywords.dat, line 7")) << text.toStdString();
    EXPECT_TRUE(text.contains("/data/keywords.dat.bad")) << text.toStdString();
}
