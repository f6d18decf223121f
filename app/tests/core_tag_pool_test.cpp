/*
 * Tests for the tag pool: its tab-indented CR LF file format, the category lookup, and the
 * commands that add, delete and drag nodes. The helpers parse a pool from text and find nodes by
 * their exact text. Most tests then build or change a pool and compare the SerializePool output
 * byte for byte. The writer puts siblings in sorted order, so one string shows both the tree and
 * its order. Table tests loop over their cases and label each failure with the case name.
 */
#include "app/core/tag_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/core/pool_commands.h"
#include "app/core/pool_file.h"

using namespace app;

namespace {

// The pool read from `text`, which must be a valid pool file.
TagPool Pool(std::string_view text) {
    // A failed parse still fills `r.pool` with what was read before the error, so the EXPECT
    // reports the text but the caller still gets that partial pool.
    PoolParseResult r = ParsePool(text);
    EXPECT_TRUE(r.ok()) << text;
    return std::move(r.pool);
}

// Walks every node through forEach and keeps the first category with exactly this text; `!found`
// stops later matches from replacing it. Returns nullptr when none matches.
const TagPool::Node* Category(const TagPool& pool, std::string_view name) {
    const TagPool::Node* found = nullptr;
    pool.forEach([&](const TagPool::Node& n) {
        if (!found && n.isCategory() && n.text() == name) found = &n;
    });
    return found;
}

// Looks only at the direct children of `category`, which must not be null because it is
// dereferenced.
const TagPool::Node* TagIn(const TagPool::Node* category, std::string_view name) {
    for (const auto& t : category->children())
        if (t->text() == name) return t.get();
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- file format

TEST(PoolFile, GoldenBytes) {
    // Nodes are added out of order, with Beta before Alpha and a Years tag in between, so the
    // equality shows that the writer sorts siblings and does not keep insertion order.
    const std::string projects = "Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n\t2024\r\n";
    TagPool five;
    const auto* p = five.add(nullptr, "Projects");
    const auto* y = five.add(nullptr, "Years");
    five.add(p, "Beta");
    five.add(y, "2024");
    five.add(p, "Alpha");
    EXPECT_EQ(SerializePool(five), projects);

    // Two categories with two tags each: six lines, CR LF after the last too.
    TagPool six;
    const auto* b = six.add(nullptr, "b");
    const auto* a = six.add(nullptr, "a");
    six.add(a, "a2");
    six.add(b, "b1");
    six.add(a, "a1");
    six.add(b, "b2");
    EXPECT_EQ(SerializePool(six), "a\r\n\ta1\r\n\ta2\r\nb\r\n\tb1\r\n\tb2\r\n");

    // An empty pool writes no bytes, and empty input parses to an empty pool.
    EXPECT_EQ(SerializePool(TagPool()), "");
    EXPECT_TRUE(ParsePool(std::string_view()).pool.empty());
}

TEST(PoolFile, RoundTripKeepsEveryByte) {
    // Level-2 nodes, trailing spaces, Latin-1 bytes that are no UTF-8, a TAB inside a text.
    const std::string file =
        "Caf\xE9\r\n\tCr\xE8me \r\n\t\tdeeper\r\n\t\t\tdeepest  \r\n\tplain\r\n"
        "M\xFC"
        "ller\r\n\ta\tb\r\nZeta \r\n";
    // Eight nodes: Café, Crème, deeper, deepest, plain, Müller, "a<TAB>b", Zeta. Only leading TABs
    // set the level, so the TAB inside "a\tb" stays part of that text. Trailing spaces are kept
    // too.
    const PoolParseResult r = ParsePool(file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.pool.size(), 8u);
    EXPECT_EQ(SerializePool(r.pool), file);
}

// Each case gives the input, what the resulting pool writes back, the error, and the 1-based line
// it is reported on (0 when there is none).
TEST(PoolFile, ReadingTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string serialized;  // what the pool then writes
        PoolReadError error;
        int line;
    };
    // Parsing stops at the first bad line and keeps what came before it. An empty line, or the
    // break between LF and CR, becomes a category with empty text, which sorts first. One space
    // counts as one level, like a TAB. The indentation of the first line is ignored, and a lone CR
    // at the end is a complete line end.
    const Case cases[] = {
        {"LF only", "A\n\tx\nB\n", "A\r\n\tx\r\nB\r\n", PoolReadError::None, 0},
        {"CR only", "A\r\tx\rB\r", "A\r\n\tx\r\nB\r\n", PoolReadError::None, 0},
        {"mixed", "A\r\n\tx\n\ty\rB\n", "A\r\n\tx\r\n\ty\r\nB\r\n", PoolReadError::None, 0},
        // A last line without its line end: the file was cut in the middle of
        // it, and the part of it there is no node.
        {"cut in the middle of the last line", "A\r\n\tx\r\nFam", "A\r\n\tx\r\n", PoolReadError::CutShort, 3},
        {"cut in the middle of a tag", "A\r\n\tx\r\n\ty", "A\r\n\tx\r\n", PoolReadError::CutShort, 3},
        {"cut between CR and LF", "A\r\n\tx\r", "A\r\n\tx\r\n", PoolReadError::None, 0},
        {"one line without its line end", "A", "", PoolReadError::CutShort, 1},
        {"LF CR is two breaks", "A\n\rB\r\n", "\r\nA\r\nB\r\n", PoolReadError::None, 0},
        {"spaces count as levels", "A\r\n x\r\n", "A\r\n\tx\r\n", PoolReadError::None, 0},
        {"four spaces after a category", "A\r\n    x\r\nB\r\n", "A\r\n", PoolReadError::LevelJump, 2},
        {"four spaces after level 3", "A\r\n\tb\r\n\t\tc\r\n\t\t\td\r\n    x\r\n",
         "A\r\n\tb\r\n\t\tc\r\n\t\t\td\r\n\t\t\t\tx\r\n", PoolReadError::None, 0},
        {"TAB-indented first line", "\t\tA\r\n\tx\r\n", "A\r\n\tx\r\n", PoolReadError::None, 0},
        {"empty line", "B\r\n\r\n\tx\r\n", "\r\n\tx\r\nB\r\n", PoolReadError::None, 0},
        {"BOM",
         "\xEF\xBB\xBF"
         "A\r\n\tx\r\n",
         "A\r\n\tx\r\n", PoolReadError::None, 0},
        {"level jump", "A\r\n\tx\r\nB\r\n\t\ty\r\nC\r\n", "A\r\n\tx\r\nB\r\n", PoolReadError::LevelJump, 4},
        {"shallower", "A\r\n\tb\r\n\t\tc\r\nD\r\n\te\r\n", "A\r\n\tb\r\n\t\tc\r\nD\r\n\te\r\n", PoolReadError::None, 0},
        {"NUL byte", std::string("A\r\n\tx\r\nB\0\r\n", 11), "A\r\n\tx\r\n", PoolReadError::NotPoolFile, 3},
        {"control character", "A\r\n\tx\x1B\r\n", "A\r\n", PoolReadError::NotPoolFile, 2},
    };
    // Checks all three results for every case, so a case that reports the right error but keeps
    // the wrong nodes still fails.
    for (const Case& c : cases) {
        const PoolParseResult r = ParsePool(c.text);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        EXPECT_EQ(SerializePool(r.pool), c.serialized) << c.name;
    }
}

TEST(PoolFile, RefusesWhatIsNoPoolFile) {
    // One byte over kMaxPoolFileSize is refused as a whole, and no node is kept.
    std::string huge(kMaxPoolFileSize + 1, 'a');
    EXPECT_EQ(ParsePool(huge).error, PoolReadError::NotPoolFile);
    EXPECT_TRUE(ParsePool(huge).pool.empty());

    // Nesting without end is cut off instead of exhausting the stack.
    std::string deep;
    // Line i has i TABs, so each line is one level below the one before it; there are 1000 lines
    // in all.
    for (int i = 0; i < 1000; ++i) deep += std::string(size_t(i), '\t') + "n\r\n";
    const PoolParseResult r = ParsePool(deep);
    EXPECT_EQ(r.error, PoolReadError::NotPoolFile);
    // Depths 0 to kMaxPoolDepth are kept, which is kMaxPoolDepth + 1 nodes. The next line, number
    // kMaxPoolDepth + 2, is the first one refused.
    EXPECT_EQ(r.line, kMaxPoolDepth + 2);
    EXPECT_EQ(r.pool.size(), size_t(kMaxPoolDepth + 1));
}

TEST(PoolFile, SiblingsAreSortedWithoutRegardToCaseThenByBytes) {
    const TagPool pool = Pool("b\r\nB\r\n\xC3\xA4\r\na\r\nA\r\nc\r\n");
    std::vector<std::string> order = pool.categories();
    // "a" < "ä" < "b" without regard to case; "A" before "a" by bytes.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "a", "\xC3\xA4", "B", "b", "c"}));
}

// ---------------------------------------------------------------- categories

TEST(TagPoolLookup, CategoryOfTagIsTheFirstCategoryInPoolOrder) {
    // Alpha is a tag under both Projects and Years, and "deep" sits at level 2 under 2024.
    TagPool pool = Pool("Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n\tAlpha\r\n\t2024\r\n\t\tdeep\r\n");
    // The lookup trims spaces at both ends of the text but compares case exactly, so "alpha" finds
    // nothing.
    EXPECT_EQ(pool.categoryOfTag(" Alpha "), "Projects");
    EXPECT_EQ(pool.categoryOfTag("alpha"), "");
    EXPECT_EQ(pool.categoryOfTag("2024"), "Years");
    EXPECT_EQ(pool.categoryOfTag("deep"), "");      // only tags directly under a category
    EXPECT_EQ(pool.categoryOfTag("Projects"), "");  // a category is no tag
    EXPECT_EQ(pool.categories(), (std::vector<std::string>{"Projects", "Years"}));

    // Rebuilt on every change; a snapshot keeps what it saw.
    const auto snapshot = pool.categorySnapshot();
    pool.remove(Category(pool, "Projects"));
    EXPECT_EQ(snapshot(" Alpha"), "Projects");
    EXPECT_EQ(pool.categoryOfTag("Alpha"), "Years");
    // "A first" sorts before "Years", so it becomes first in pool order and wins the lookup for
    // Alpha.
    const auto* a = pool.add(nullptr, "A first");
    pool.add(a, "Alpha");
    EXPECT_EQ(pool.categoryOfTag("Alpha"), "A first");
    // 2024 moves together with its child "deep", which stays at level 2 and so is still no tag.
    pool.moveUnder(TagIn(Category(pool, "Years"), "2024"), a);
    EXPECT_EQ(pool.categoryOfTag("2024"), "A first");
    EXPECT_EQ(pool.categoryOfTag("deep"), "");
}

// A second thread keeps looking up "t" while the main thread adds and removes a category D with a
// tag t 200 times. Each answer must be a category text that can exist at that moment, or empty.
TEST(TagPoolLookup, LookupsRunBesideChanges) {
    TagPool pool = Pool("C\r\n\tt\r\n");
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const std::string c = pool.categoryOfTag("t");
            EXPECT_TRUE(c == "C" || c == "D" || c.empty());
        }
    });
    for (int i = 0; i < 200; ++i) {
        const auto* d = pool.add(nullptr, "D");
        pool.add(d, "t");
        pool.remove(d);
    }
    stop = true;
    reader.join();
}

// ---------------------------------------------------------------- commands

TEST(PoolCommands, AddAndDeleteTable) {
    // Categories Colours (tag Red) and Shapes (no tags); a category Blue.
    TagPool pool = Pool("Colours\r\n\tRed\r\nShapes\r\nBlue\r\n");
    const auto* shapes = Category(pool, "Shapes");

    struct Case {
        const char* name;
        bool category;  // AddCategoryToPool, else AddTagToPool under `under`
        const TagPool::Node* under;
        std::string answer;
        PoolOutcome outcome;
    };
    // The cases run in order on one pool, and each Done case changes it for the cases after it. A
    // category may not share its text with any node. A tag may not share its text with another
    // tag, but it may match a category. Leading whitespace is trimmed and trailing whitespace is
    // kept.
    const Case cases[] = {
        {"category Red while a tag Red exists", true, nullptr, "Red", PoolOutcome::CategoryExists},
        {"category of an existing category", true, nullptr, "Shapes", PoolOutcome::CategoryExists},
        {"empty answer", true, nullptr, "", PoolOutcome::Nothing},
        {"only spaces", true, nullptr, "  \t ", PoolOutcome::Nothing},
        {"TAB inside", true, nullptr, "a\tb", PoolOutcome::BadName},
        {"line break", true, nullptr, "a\nb", PoolOutcome::BadName},
        {"control character", true, nullptr, "a\x01", PoolOutcome::BadName},
        {"CR", false, shapes, "a\rb", PoolOutcome::BadName},
        {"leading spaces go before the duplicate check", true, nullptr, "  Shapes", PoolOutcome::CategoryExists},
        {"tag Red under another category", false, shapes, "Red", PoolOutcome::TagExists},
        {"tag Blue while a category Blue exists", false, shapes, "Blue", PoolOutcome::Done},
        {"tag with no category selected", false, nullptr, "x", PoolOutcome::Nothing},
        {"tag under a tag", false, nullptr, "y", PoolOutcome::Nothing},  // `under` set below
        {"category with trailing space", true, nullptr, "Shapes ", PoolOutcome::Done},
        {"case differs", true, nullptr, "red", PoolOutcome::Done},
    };
    for (const Case& c : cases) {
        const TagPool::Node* under = c.under;
        // The tag target is looked up by name inside the loop instead of being stored in the
        // table.
        if (std::string(c.name) == "tag under a tag") under = TagIn(Category(pool, "Colours"), "Red");
        const PoolResult r = c.category ? AddCategoryToPool(pool, c.answer) : AddTagToPool(pool, under, c.answer);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        // `node` is set exactly when the outcome is Done.
        EXPECT_EQ(r.node != nullptr, c.outcome == PoolOutcome::Done) << c.name;
    }
    ASSERT_NE(TagIn(shapes, "Blue"), nullptr);
    EXPECT_EQ(AddCategoryToPool(pool, "\t New").node->text(), "New");
    // The order is case-insensitive: "red" falls between New and Shapes, and "Shapes" sorts before
    // "Shapes " because it is a prefix of it.
    EXPECT_EQ(SerializePool(pool), "Blue\r\nColours\r\n\tRed\r\nNew\r\nred\r\nShapes\r\n\tBlue\r\nShapes \r\n");

    // Deleting a category also removes its tag Red, as the next serialization shows; a null node
    // gives Nothing.
    EXPECT_EQ(DeleteItemFromPool(pool, Category(pool, "Colours")).outcome, PoolOutcome::Done);
    EXPECT_EQ(DeleteItemFromPool(pool, nullptr).outcome, PoolOutcome::Nothing);
    EXPECT_EQ(SerializePool(pool), "Blue\r\nNew\r\nred\r\nShapes\r\n\tBlue\r\nShapes \r\n");
}

// With nothing selected, only adding a category is allowed. A category allows all three actions,
// and a tag allows everything except adding a tag below it. A level-2 node gives no menu state at
// all.
TEST(PoolCommands, MenuStates) {
    const TagPool pool = Pool("C\r\n\tt\r\n\t\tdeep\r\n");
    const auto* c = Category(pool, "C");
    const auto* t = TagIn(c, "t");
    auto expect = [](std::optional<PoolMenuState> s, bool cat, bool tag, bool del) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->addCategory, cat);
        EXPECT_EQ(s->addTag, tag);
        EXPECT_EQ(s->deleteItem, del);
    };
    expect(PoolMenuStateFor(nullptr), true, false, false);
    expect(PoolMenuStateFor(c), true, true, true);
    expect(PoolMenuStateFor(t), true, false, true);
    EXPECT_FALSE(PoolMenuStateFor(t->children()[0].get()));
}

// Only tags can be dragged, and only onto a category other than their own target; every refused
// drop leaves the pool byte-identical.
TEST(PoolCommands, DragRules) {
    TagPool pool = Pool("A\r\n\tAlpha\r\nB\r\n\tBeta\r\n\t\tunder beta\r\n");
    const auto* a = Category(pool, "A");
    const auto* b = Category(pool, "B");
    const auto* alpha = TagIn(a, "Alpha");
    const auto* beta = TagIn(b, "Beta");

    EXPECT_EQ(DropPoolNode(pool, a, b).outcome, PoolOutcome::Unchanged);         // a category
    EXPECT_EQ(DropPoolNode(pool, alpha, beta).outcome, PoolOutcome::Unchanged);  // onto a tag
    EXPECT_EQ(DropPoolNode(pool, alpha, alpha).outcome, PoolOutcome::Unchanged);
    EXPECT_EQ(DropPoolNode(pool, alpha, nullptr).outcome, PoolOutcome::Unchanged);
    EXPECT_EQ(SerializePool(pool), "A\r\n\tAlpha\r\nB\r\n\tBeta\r\n\t\tunder beta\r\n");

    // A tag moves with what lies below it, into sorted place.
    EXPECT_EQ(DropPoolNode(pool, beta, a).outcome, PoolOutcome::Done);
    // Beta moves under A together with its child and sorts after Alpha, which leaves B with no
    // tags.
    EXPECT_EQ(SerializePool(pool), "A\r\n\tAlpha\r\n\tBeta\r\n\t\tunder beta\r\nB\r\n");
    EXPECT_EQ(pool.categoryOfTag("Beta"), "A");

    // Entries of the tag list.
    EXPECT_TRUE(AcceptsTagListEntry(pool, "Gamma"));
    // An entry is refused when, after its leading spaces are dropped, it is empty, has a bad
    // character, or matches the text of an existing tag or category.
    EXPECT_FALSE(AcceptsTagListEntry(pool, "Alpha"));
    EXPECT_FALSE(AcceptsTagListEntry(pool, "B"));       // a category of that text
    EXPECT_FALSE(AcceptsTagListEntry(pool, " Alpha"));  // leading spaces go first
    EXPECT_FALSE(AcceptsTagListEntry(pool, ""));
    EXPECT_FALSE(AcceptsTagListEntry(pool, "a\tb"));
    EXPECT_TRUE(AcceptsTagListEntry(pool, "alpha"));                                    // texts compare exactly
    EXPECT_EQ(DropTagListEntry(pool, alpha, "Gamma").outcome, PoolOutcome::Unchanged);  // onto a tag
    // Dropping onto category B adds the trimmed text as a new tag there.
    const PoolResult g = DropTagListEntry(pool, b, "  Gamma");
    ASSERT_EQ(g.outcome, PoolOutcome::Done);
    EXPECT_EQ(g.node->text(), "Gamma");
    EXPECT_EQ(pool.categoryOfTag("Gamma"), "B");
}

// A node from another pool throws invalid_argument. So does moving category A under its own tag t.
TEST(PoolCommands, NodesOfAnotherPoolAreRefused) {
    TagPool one = Pool("A\r\n");
    TagPool two = Pool("A\r\n");
    EXPECT_THROW(one.add(Category(two, "A"), "x"), std::invalid_argument);
    EXPECT_THROW(one.remove(Category(two, "A")), std::invalid_argument);
    const auto* t = one.add(Category(one, "A"), "t");
    EXPECT_THROW(one.moveUnder(Category(one, "A"), t), std::invalid_argument);
}
