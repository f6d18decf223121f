#pragma once
// The search index: four in-memory tables of documents (TDoks), categories
// (TGroups), tags (TTags) and document-tag pairs (TMatch), the operations
// that record and withdraw a document's tags, and the lookups of the Find tab.
//
// Every find is by exact value (texts whole and with the same case) and goes
// through the tables' hash lookups, so each operation costs O(1) or
// O(size of its answer), never O(rows). Lists of paths are sorted through an
// order of all paths kept beside TDoks (app/index/path_order.h), so that
// sorting them does not read their texts. Many documents at once are read
// through CatalogReads (app/index/catalog_reads.h), the index files are
// written and read by app/index/catalog_files.h.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/index/path_order.h"
#include "formats/info.h"
#include "formats/tag_list.h"
#include "platform/memory_table.h"

namespace app {

// What the index records of a document's record: its dates as the index
// holds them and its tags, read as every tag text is read
// (formats::TagsOfText). Made from the record on any thread, so that readers
// of a rebuild do this part of the work and hand over only these few texts.
struct DocumentEntry {
    // Set when the record has the date: its "YYYY-MM-DD" form (PdfDateToIso),
    // "" for a date of another form.
    std::optional<std::string> Created, Modified;
    std::vector<std::string> Tags;  // sorted without regard to case, each once

    static DocumentEntry Of(const formats::Info& Info);
};

// What records the changes a catalog's maintenance operations make, and the
// runs of changes to documents around them: the index's journal
// (app/index/catalog_journal.h) is the one there is. The catalog calls it
// through this, so the index stands below its journal.
class CatalogRecorder {
public:
    virtual ~CatalogRecorder() = default;

    // False while nothing is recorded (the journal stopped or failed).
    virtual bool recording() const = 0;
    // A run of changes to documents: its paths. Runs may nest; the outermost
    // one's end ends the run.
    virtual void BeginRun(const std::vector<std::string>& paths) = 0;
    virtual void AboutToChange(const std::vector<std::string>& paths) = 0;
    virtual void EndRun() = 0;
    // The index's record of a document after a change; a document moved; a
    // document no longer in the index.
    virtual void Document(const std::string& path, const DocumentEntry& entry) = 0;
    virtual void Moved(const std::string& from, const std::string& to) = 0;
    virtual void Removed(const std::string& path) = 0;
};

// The four tables, in the order in which they are loaded, saved and rebuilt.
enum class CatalogTable { TDoks = 0, TGroups = 1, TTags = 2, TMatch = 3 };
inline constexpr std::array<CatalogTable, 4> kCatalogTables = {CatalogTable::TDoks, CatalogTable::TGroups,
                                                               CatalogTable::TTags, CatalogTable::TMatch};
// Their names, which name their index files too (in the same order).
inline constexpr std::array<const char*, 4> CatalogTableNames = {"TDoks", "TGroups", "TTags", "TMatch"};
inline const char* CatalogTableName(CatalogTable table) { return CatalogTableNames[size_t(table)]; }
// The file of a table: Dir + the table's name + ".dat"; Dir ends with the path delimiter.
inline std::string CatalogFilePath(const std::string& Dir, std::string_view TableName) {
    return Dir + std::string(TableName) + ".dat";
}
inline std::string CatalogFilePath(const std::string& Dir, CatalogTable table) {
    return CatalogFilePath(Dir, CatalogTableName(table));
}

// A tag's category in the tag pool ("" for none).
using CategoryOfTagFn = std::function<std::string(const std::string& tag)>;

class Catalog {
public:
    // Field numbers, fixed by DefineCatalogTable (and checked when a table is loaded).
    enum DoksField { dokID = 0, dokFile = 1, dokErstelldatum = 2, dokModdatum = 3 };
    enum TagsField { tagID = 0, tagTag = 1, tagGroupID = 2 };
    enum GroupsField { groupID = 0, groupGroup = 1 };
    enum MatchField { matchID = 0, matchFile = 1, matchTag = 2 };

    // All four tables defined and empty, as Clear leaves them (the order of
    // the paths not kept, so that filling the tables costs no more per
    // document as they grow); separator ";", no pool categories.
    Catalog();

    // A table as it is stored, to be read whole (saved, counted, compared).
    // Its rows change only through the operations below, which keep the
    // order of the paths; the Find tab reads many rows through CatalogReads.
    const platform::MemoryTable& Table(CatalogTable table) const;
    size_t DocumentCount() const { return TDoks.RecordCount(); }
    // Takes over a table loaded from its file and builds its lookups.
    void TakeLoadedTable(CatalogTable table, platform::MemoryTable&& Loaded);
    // Every tag loses its category (GroupID null): the categories' table was lost.
    void ForgetTagCategories();

    // Defines a table from scratch: the key "ID" with the unique index
    // "index_ID" as the current order, the table's own fields, and "Index2" on
    // its text field. The table is left empty.
    void DefineCatalogTable(CatalogTable table);
    // Defines the table and creates it empty: its key counter starts at 1.
    void CreateEmptyTable(CatalogTable table);
    // All four tables created empty (a new catalog, the start of a rebuild).
    // The order of the paths is not kept while the tables are filled:
    // PrepareAfterFill (or PreparePathOrder) builds it once they are.
    void Clear();
    // After the tables were filled row by row (a rebuild): their lookups
    // built anew in one pass, as a load builds them, and the order of the paths.
    void PrepareAfterFill();
    // The order of the paths, built from TDoks as it is and kept up to date
    // by the maintenance operations below (a path in the middle of the order
    // costs a pass over it). The path lists of the lookups are sorted through
    // it; without it (TDoks changed by other means since, or keys far above
    // the rows) they are sorted by their texts, to the same result.
    void PreparePathOrder();
    // True while the order is built and up to date with TDoks.
    bool PathOrderFits() const { return pathOrder_.Fits(TDoks); }
    // Takes over the four tables of a rebuilt catalog, and the order of its paths.
    void TakeTables(Catalog&& Rebuilt);

    // The Find tab's reads over many documents run on several threads from
    // an index of this many rows on (BatchedReads::kRowsForThreads unless
    // set; the tests lower it to try the threads on a small index).
    void SetReadsOnThreadsFrom(size_t Rows) { readsOnThreadsFrom_ = Rows; }
    size_t ReadsOnThreadsFrom() const { return readsOnThreadsFrom_; }

    // The journal that records every change the maintenance operations below
    // make (app/index/catalog_journal.h); none by default. Stays with this
    // catalog when it takes over the tables of another.
    void SetJournal(CatalogRecorder* journal) { journal_ = journal; }
    CatalogRecorder* Journal() const { return journal_; }

    void SetTagSeparator(char Separator) { separator_ = Separator; }
    char TagSeparator() const { return separator_; }
    void SetCategoryOfTag(CategoryOfTagFn fn) { categoryOfTag_ = std::move(fn); }

    // ---- Lookups. The failure value is "" or -1.
    std::string FileOfDocID(int32_t ID) const;
    int32_t DocIDOfFile(const std::string& FileName) const;
    int32_t TagIDOfTag(const std::string& Tag) const;
    std::string TagOfTagID(int32_t ID) const;
    int32_t GroupIDOfGroup(const std::string& Group) const;
    std::string GroupOfGroupID(int32_t ID) const;

    // ByTag: the paths of the documents that carry the tag Key; otherwise the
    // tags of the document whose path is Key. Joined with the tag separator.
    // Paths differ by case and are dropped only as exact duplicates; both
    // lists are sorted without regard to case.
    std::string JoinedMatches(const std::string& Key, bool ByTag) const;
    // The tags the index pairs with the document, each exactly as recorded,
    // in no particular order; none when the document is not indexed.
    std::vector<std::string> TagsOfDocument(const std::string& FileName) const;
    // The creation and modification dates the index records for the
    // document ("" when none, or when it is not indexed).
    struct DocumentDates {
        std::string Created, Modified;
    };
    DocumentDates DatesOfDocument(const std::string& FileName) const;
    // What the index records of the document (its dates, null where it has
    // none, and its tags); none when it is not indexed.
    std::optional<DocumentEntry> EntryOfDocument(const std::string& FileName) const;
    // The category the index records for the tag ("" when none).
    std::string CategoryOfIndexedTag(const std::string& Tag) const;
    // The paths of the documents that carry at least one tag of the category.
    std::string FilesOfCategory(const std::string& Group) const;
    // Every indexed tag / category, in the index's order (ascending ID).
    std::vector<std::string> AllTags() const;
    std::vector<std::string> AllCategories() const;

    // ---- Lookups by key: document IDs in ascending order, each once, only of
    // documents that have a row. Tags and categories are exact keys.
    std::vector<int32_t> DocIDsOfTag(const std::string& Tag) const;
    std::vector<int32_t> DocIDsOfCategory(const std::string& Group) const;
    std::vector<int32_t> AllDocIDs() const;

    // ---- Maintenance.
    // Records the document and the tags of Info.Keywords, read as every tag
    // text is read (formats::TagsOfText), with their pool categories.
    void AddFileToCatalog(const std::string& FileName, const formats::Info& Info);
    // The same from the entry made of the record.
    void AddEntryToCatalog(const std::string& FileName, const DocumentEntry& Entry);
    // The document's tags in the index become those of Info.Keywords: the
    // pairs it had are withdrawn (a tag or category left without documents
    // goes), then it is recorded anew, with the dates of Info.
    void ReindexDocument(const std::string& FileName, const formats::Info& Info);
    // The same from the entry: afterwards the index records exactly the
    // entry's dates and tags for the document.
    void ReindexEntry(const std::string& FileName, const DocumentEntry& Entry);
    // Withdraws the listed tags from the document; a tag left without
    // documents goes, and so does a category left without tags.
    void RemoveTagsFromCatalog(const std::string& FileName, const formats::TagList& Tags);
    // A document moved from A to B: A's row takes the path B and keeps its ID,
    // so its tags stay linked. A row that B had before is withdrawn first.
    // False (and nothing changed) when A is not indexed.
    bool MoveDocument(const std::string& A, const std::string& B);
    // Withdraws the document's row and its pairs; a tag left without
    // documents goes, and so does a category left without tags. False when
    // the document is not indexed.
    bool RemoveDocument(const std::string& FileName);
    // The tags' categories become those of the tag pool (CategoryOfTag): a
    // tag whose pool category is another takes it, one the pool has in none
    // has none; a category left without tags goes. True when anything changed.
    bool SyncTagCategories();

private:
    // The readers of many rows at once (catalog_reads.h).
    friend class CatalogReads;
    // Tests that change a table behind the catalog's back, as an index file
    // may hold what the operations never make.
    friend struct CatalogTestAccess;

    platform::MemoryTable& MutableTable(CatalogTable table);
    // Builds the lookups the operations use (after a table was loaded); for
    // TDoks, the order of the paths too.
    void PrepareLookups(CatalogTable table);
    std::string CategoryOf(const std::string& tag) const;
    // The operations without their record in the journal.
    void AddEntry(const std::string& FileName, const DocumentEntry& Entry);
    void Reindex(const std::string& FileName, const DocumentEntry& Entry);
    bool Remove(const std::string& FileName);
    // Records what the index holds of the document now in the journal.
    void JournalDocument(const std::string& FileName);
    // The group row of the category, appended when there is none.
    int32_t GroupIDForCategory(const std::string& Category);
    // Deletes the category's row when no tag row names it any more.
    void DropGroupWithoutTags(int32_t GroupID);
    // Withdraws the document's pairs; a tag left without documents goes, and
    // so does the category it was recorded with when no tag names it any more.
    void WithdrawPairs(int32_t DocID);
    // The pair row of the document and the tag, if any.
    std::optional<platform::RowId> PairRow(int32_t DocID, int32_t TagID) const;
    // The IDs sorted, each once, of live documents only.
    std::vector<int32_t> LiveDocIDs(std::vector<int32_t> ids) const;
    // The paths of the documents, sorted as SortedPathRowsOfDocIDs sorts
    // them: views into TDoks. Gone tells whether some ID has no row.
    std::vector<std::string_view> SortedPaths(const std::vector<int32_t>& DocIDs, bool& Gone) const;
    // The rows of TDoks that hold the paths of the documents (IDs without a
    // row are passed over), one row for each path, in the order of the paths
    // sorted without regard to case (ties in byte order).
    std::vector<platform::RowId> SortedPathRows(const std::vector<int32_t>& DocIDs, bool& Gone) const;
    // The paths of the documents of these pairs, sorted as SortedPaths,
    // with the empty path first for a pair whose document is gone; joined
    // with the separator.
    std::string JoinPathsOfPairs(const std::vector<platform::RowId>& Pairs) const;
    // The pairs of every tag row of the category (also tags that differ from
    // another of them only in case).
    std::vector<platform::RowId> PairsOfCategory(int32_t GroupID) const;

    platform::MemoryTable TDoks, TGroups, TTags, TMatch;
    PathOrder pathOrder_;

    size_t readsOnThreadsFrom_;
    char separator_ = formats::kDefaultTagSeparator;
    CategoryOfTagFn categoryOfTag_;
    CatalogRecorder* journal_ = nullptr;
};

// A date text of a document ("D:20240115...", "2024-01-15T09:30:00Z") in the
// form "YYYY-MM-DD"; "" when it holds anything but digits and "-".
std::string PdfDateToIso(const std::string& Date);

}  // namespace app
