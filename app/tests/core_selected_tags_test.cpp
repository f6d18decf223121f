// The rules of the tag list of the selected documents, without a window:
// which tags show for a selection, and what each tag command asks of the
// documents (or that it asks nothing).

#include "app/core/selected_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/index/catalog.h"
#include "app/tests/tagged_info.h"

using namespace app;
using Tags = std::vector<std::string>;

namespace {

// An index of documents "/d/0" ... whose tag texts are given, in order.
Catalog IndexOf(const std::vector<const char*>& tagTexts) {
    Catalog catalog;
    for (size_t i = 0; i < tagTexts.size(); ++i)
        catalog.AddFileToCatalog("/d/" + std::to_string(i), app::testing::Tagged(tagTexts[i]));
    return catalog;
}

Tags PathsOf(std::initializer_list<int> documents) {
    Tags paths;
    for (int i : documents) paths.push_back("/d/" + std::to_string(i));
    return paths;
}

}  // namespace

// The tags every selected document carries, sorted without regard to case;
// nothing for no document, a document without tags, or one the index lacks.
TEST(SelectedTags, ShowsTheTagsEverySelectedDocumentCarries) {
    const Catalog catalog = IndexOf({"b;Art;c", "art;b;x", "b", "", "c;b;Art"});
    const struct {
        const char* what;
        Tags paths;
        Tags shown;
    } cases[] = {
        {"nothing selected", {}, {}},
        {"one document, sorted without regard to case", PathsOf({0}), {"Art", "b", "c"}},
        // A tag in another case is the same tag; the list shows it as the last document spells it.
        {"the tags in common, without regard to case", PathsOf({0, 1}), {"art", "b"}},
        {"the same tags in another order", PathsOf({0, 4}), {"Art", "b", "c"}},
        {"three documents", PathsOf({0, 1, 2}), {"b"}},
        {"a document without tags", PathsOf({0, 3, 1}), {}},
        {"a document the index does not hold", {"/d/0", "/elsewhere"}, {}},
    };
    for (const auto& c : cases) {
        SelectedTags selected(catalog);
        selected.Select(c.paths);
        EXPECT_EQ(selected.Shown(), c.shown) << c.what;
        EXPECT_EQ(selected.Paths(), c.paths) << c.what;
        EXPECT_EQ(selected.HasDocuments(), !c.paths.empty()) << c.what;
    }
}

// Shows compares trimmed and without regard to case; Refresh reads the index
// again for the same documents.
TEST(SelectedTags, ShowsComparesTrimmedAndRefreshFollowsTheIndex) {
    Catalog catalog = IndexOf({"Art;b", "Art;b"});
    SelectedTags selected(catalog);
    selected.Select(PathsOf({0, 1}));
    EXPECT_TRUE(selected.Shows(" ART "));
    EXPECT_TRUE(selected.Shows("b"));
    EXPECT_FALSE(selected.Shows("ar"));
    EXPECT_FALSE(selected.Shows(""));

    catalog.ReindexDocument("/d/1", app::testing::Tagged("b;new"));
    EXPECT_EQ(selected.Shown(), (Tags{"Art", "b"}));  // until asked to look again
    selected.Refresh();
    EXPECT_EQ(selected.Shown(), (Tags{"b"}));
    EXPECT_FALSE(selected.Shows("art"));
}

// Each command's change for a selection showing "a" and "B" (or for no
// selection): the tags that go and come, or nothing when there is nothing to do.
TEST(SelectedTags, EachCommandAsksForItsChangeOrForNothing) {
    const Catalog catalog = IndexOf({"a;B;x", "B;a"});
    using Command = std::function<std::optional<TagChange>(const SelectedTags&)>;
    const auto typed = [](const char* text, char separator = ';') {
        return Command([=](const SelectedTags& s) { return s.AddTyped(text, separator); });
    };
    const auto deleted = [](Tags entries) { return Command([=](const SelectedTags& s) { return s.Delete(entries); }); };
    const auto pasted = [](const char* clipboard) {
        return Command([=](const SelectedTags& s) { return s.Paste(clipboard); });
    };
    const auto replaced = [](const char* clipboard) {
        return Command([=](const SelectedTags& s) { return s.Replace(clipboard); });
    };
    const std::optional<TagChange> nothing;
    const struct {
        const char* what;
        bool selection;
        Command command;
        std::optional<TagChange> change;
    } cases[] = {
        {"typed: only the tags not shown come", true, typed("new; A ;b;other"), TagChange{{}, {"new", "other"}}},
        {"typed: each typed tag once, in the order typed", true, typed("z;Z;y"), TagChange{{}, {"z", "y"}}},
        {"typed: with the separator in force", true, typed("p,q", ','), TagChange{{}, {"p", "q"}}},
        {"typed: every tag shown already", true, typed("A;b"), nothing},
        {"typed: nothing typed", true, typed(" ; "), nothing},
        {"typed: no selection", false, typed("new"), nothing},
        {"delete: the entries go", true, deleted({"a"}), TagChange{{"a"}, {}}},
        {"delete: no entry", true, deleted({}), nothing},
        {"delete: no selection", false, deleted({"a"}), nothing},
        {"paste: the clipboard's tags come, sorted", true, pasted("d;c"), TagChange{{}, {"c", "d"}}},
        {"paste: an empty clipboard", true, pasted(""), nothing},
        {"paste: no selection", false, pasted("c"), nothing},
        {"replace: the shown tags go, the clipboard's come", true, replaced("b;c"), TagChange{{"a", "B"}, {"b", "c"}}},
        {"replace: an empty clipboard removes nothing", true, replaced(""), nothing},
        {"replace: no selection", false, replaced("c"), nothing},
    };
    for (const auto& c : cases) {
        SelectedTags selected(catalog);
        if (c.selection) selected.Select(PathsOf({0, 1}));
        EXPECT_EQ(c.command(selected), c.change) << c.what;
    }
}

// A tag of the pool comes trimmed; one the list shows already is reported as
// such and changes nothing; an empty one or no selection does nothing.
TEST(SelectedTags, APoolTagComesUnlessTheListShowsIt) {
    const Catalog catalog = IndexOf({"a;B"});
    SelectedTags selected(catalog);
    selected.Select(PathsOf({0}));

    const SelectedTags::PoolTag added = selected.AddPoolTag("  new ");
    EXPECT_FALSE(added.AlreadyTagged);
    EXPECT_EQ(added.Change, (TagChange{{}, {"new"}}));

    const SelectedTags::PoolTag shown = selected.AddPoolTag(" b");
    EXPECT_TRUE(shown.AlreadyTagged);
    EXPECT_FALSE(shown.Change);

    for (const char* empty : {"", "   "}) {
        const SelectedTags::PoolTag none = selected.AddPoolTag(empty);
        EXPECT_FALSE(none.AlreadyTagged) << '"' << empty << '"';
        EXPECT_FALSE(none.Change) << '"' << empty << '"';
    }

    SelectedTags nothingSelected(catalog);
    const SelectedTags::PoolTag unselected = nothingSelected.AddPoolTag("a");
    EXPECT_FALSE(unselected.AlreadyTagged);
    EXPECT_FALSE(unselected.Change);
}

// A copy puts the shown tags on the clipboard with the separator in force,
// and nothing when none show.
TEST(SelectedTags, TheClipboardTextIsTheShownTags) {
    const Catalog catalog = IndexOf({"b;a", "x"});
    SelectedTags selected(catalog);
    EXPECT_EQ(selected.ClipboardText(';'), "");
    selected.Select(PathsOf({0}));
    EXPECT_EQ(selected.ClipboardText(';'), "a;b");
    EXPECT_EQ(selected.ClipboardText(','), "a,b");
    selected.Select(PathsOf({0, 1}));
    EXPECT_EQ(selected.ClipboardText(';'), "");
}
