// The pool and the tag list of the selected documents wired as the Organize
// tab wires them: a pool node dragged onto the list, or double-clicked, tags the
// selected documents.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include "app/gui/pool_tree.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/tag_list_window.h"

using namespace app;
using testing_support::TempDir;

namespace {

struct Organize : TagListWindow {
    TagPool& pool = session.pool();
    PoolStore& store = session.poolStore();
    std::unique_ptr<PoolTree> tree;

    explicit Organize(const std::vector<std::string>& tagsOfDocuments) : TagListWindow(tagsOfDocuments) {
        testing_support::WriteText(store.path(), "Places\r\n\tBerlin \r\n\tParis\r\n");
        store.loadAtStart(pool, ini, data.path() + "/");
        session.setProgramDir(data.path() + "/");
        tree = std::make_unique<PoolTree>(session, host, prompter, *view.documents);

        // The Organize tab's wiring.
        QObject::connect(tree.get(), &PoolTree::applyTagRequested, list,
                         [this](const QString& tag) { Guarded(prompter, [&] { list->addPoolTag(tag); }); });
        tree->expandAll();
    }
    QTreeWidgetItem* item(const char* text) const {
        return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    // Drags the pool node onto the list through events; true when the list took it.
    bool DropOnList(const char* node) {
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(item(node))}));
        const QPoint p = list->viewport()->rect().center();
        QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QApplication::processEvents();  // the run starts after the drag
        return enter.isAccepted() && drop.isAccepted();
    }
};

}  // namespace

TEST(PoolToTagList, ATagDroppedOnThreeDocumentsTagsAllThree) {
    Organize o({"a", "b", "c", "d"});
    o.Select({1, 0, 2});
    EXPECT_TRUE(o.DropOnList("Berlin "));
    EXPECT_EQ(o.Tags(0), "a;Berlin");
    EXPECT_EQ(o.Tags(1), "b;Berlin");
    EXPECT_EQ(o.Tags(2), "Berlin;c");  // sorted without regard to case
    EXPECT_EQ(o.Tags(3), "d");
    EXPECT_EQ(o.view.Selected(), o.Paths({0, 1, 2}));  // the same documents stay selected

    // A category's name is added as a tag.
    EXPECT_TRUE(o.DropOnList("Places"));
    EXPECT_EQ(o.Tags(1), "b;Berlin;Places");

    // Drags from elsewhere are refused.
    QMimeData text;
    text.setText("Paris");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(o.list->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(PoolToTagList, ADropWithNoneSelectedTagsTheFirstRow) {
    Organize o({"a", "b"});
    EXPECT_TRUE(o.DropOnList("Paris"));
    EXPECT_EQ(o.Tags(0), "a;Paris");
    EXPECT_EQ(o.Tags(1), "b");
    EXPECT_EQ(o.view.Selected(), o.Paths({0}));
}

TEST(PoolToTagList, DoubleClickAppliesTheTag) {
    Organize o({"a", "b"});
    o.view.Click(0);
    o.view.CtrlClick(0);
    emit o.tree->itemDoubleClicked(o.item("Paris"), 0);  // nothing selected: nothing happens
    EXPECT_EQ(o.Tags(0), "a");
    o.Select({1});
    emit o.tree->itemDoubleClicked(o.item("Paris"), 0);
    EXPECT_EQ(o.Tags(1), "b;Paris");
    emit o.tree->itemDoubleClicked(o.item("Places"), 0);  // a category only opens
    EXPECT_EQ(o.Tags(1), "b;Paris");
}
