/*
 * Keeps the search index as four in-memory tables linked by integer IDs: a pair row of TMatch
 * joins a TDoks row to a TTags row, and a tag row may name a TGroups row. The maintenance
 * operations add, re-index, move and remove documents, appending tag and group rows on demand and
 * deleting those left without documents or tags, then hand what the index now holds of the
 * document to the journal when one is set. Beside TDoks a sorted order of the paths is kept while
 * it fits the table; each operation that appends, renames or deletes a TDoks row checks that
 * before the change and updates the order after it. Finds go through the tables' per-field
 * lookups, which CreateEmptyTable and TakeLoadedTable build themselves and PrepareAfterFill builds
 * once a rebuild has filled the tables.
 */
#include "app/index/catalog.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "app/index/batched_reads.h"
#include "platform/side_by_side.h"
#include "platform/text_compare.h"
#include "platform/text_order.h"

namespace app {

using platform::FieldDef;
using platform::FieldType;
using platform::FieldValue;
using platform::MemoryTable;
using platform::Record;
using platform::RowId;

namespace {

// Sizes given to the string fields in DefineCatalogTable: the path, the two dates, and the tag and
// category names.
constexpr uint16_t kFileSize = 1000;
constexpr uint16_t kDateSize = 20;
constexpr uint16_t kTagSize = 500;

// Field 0 is the ID in all four tables; -1 stands for no row, the failure value of the ID lookups.
int32_t IdOf(const MemoryTable& t, std::optional<RowId> row) { return row ? t.GetInt(*row, 0) : -1; }

std::string TextOf(const MemoryTable& t, std::optional<RowId> row, int field) {
    return row ? t.GetText(*row, field) : std::string();
}

}  // namespace

Catalog::Catalog() : readsOnThreadsFrom_(BatchedReads::kRowsForThreads) { Clear(); }

MemoryTable& Catalog::MutableTable(CatalogTable table) {
    switch (table) {
        case CatalogTable::TDoks: return TDoks;
        case CatalogTable::TGroups: return TGroups;
        case CatalogTable::TTags: return TTags;
        case CatalogTable::TMatch: return TMatch;
    }
    // Reached only with a value outside the four enumerators, such as one cast from an unchecked
    // number.
    throw std::logic_error("no such index table");
}

// Shares the switch of MutableTable; the const_cast only selects the member, and the table is
// handed back const.
const MemoryTable& Catalog::Table(CatalogTable table) const { return const_cast<Catalog*>(this)->MutableTable(table); }

void Catalog::DefineCatalogTable(CatalogTable table) {
    MemoryTable& t = MutableTable(table);
    t.ClearFields();
    // The order of the AddField calls gives the field numbers: ID is 0 in every table, and the
    // fields added below must keep the order of DoksField, TagsField, GroupsField and MatchField.
    t.AddField({"ID", FieldType::AutoInc, 0, true});
    t.ClearIndexes();
    t.AddIndex({"index_ID", {"ID"}, true, true});
    t.SetIndexName("index_ID");
    std::string second;
    switch (table) {
        case CatalogTable::TDoks:
            t.AddField({"File", FieldType::String, kFileSize, true});
            t.AddField({"Erstelldatum", FieldType::String, kDateSize, false});
            t.AddField({"Moddatum", FieldType::String, kDateSize, false});
            second = "File";
            break;
        case CatalogTable::TTags:
            t.AddField({"Tag", FieldType::String, kTagSize, true});
            t.AddField({"GroupID", FieldType::Integer, 0, false});
            second = "Tag";
            break;
        case CatalogTable::TGroups:
            t.AddField({"Group", FieldType::String, kTagSize, true});
            second = "Group";
            break;
        case CatalogTable::TMatch:
            t.AddField({"File", FieldType::Integer, 0, true});
            t.AddField({"Tag", FieldType::Integer, 0, true});
            break;
    }
    // Only the three tables with a text field get Index2; for TMatch second stays empty.
    if (!second.empty()) t.AddIndex({"Index2", {second}, false, false});
}

void Catalog::CreateEmptyTable(CatalogTable table) {
    DefineCatalogTable(table);
    // The lookups are built after CreateTable, over the new empty rows; for TDoks this also builds
    // an empty path order.
    MutableTable(table).CreateTable();
    PrepareLookups(table);
}

void Catalog::Clear() {
    for (CatalogTable table : kCatalogTables) CreateEmptyTable(table);
    // Dropped after the loop because CreateEmptyTable of TDoks built an order; with none, Fits is
    // false and AddEntry appends without updating it, until PrepareAfterFill builds it once.
    pathOrder_.Drop();
}

void Catalog::PreparePathOrder() { pathOrder_.Build(TDoks, dokID, dokFile); }

void Catalog::PrepareAfterFill() {
    // The documents' lookups, their order (which reads only their rows) and
    // the other tables side by side.
    const std::function<void()> jobs[] = {[&] { TDoks.RebuildLookups(); }, [&] { PreparePathOrder(); },
                                          [&] {
                                              // The three smaller tables are rebuilt one after
                                              // another in a single job, each touching only its
                                              // own table.
                                              TMatch.RebuildLookups();
                                              TTags.RebuildLookups();
                                              TGroups.RebuildLookups();
                                          }};
    platform::RunSideBySide(jobs);
}

void Catalog::TakeTables(Catalog&& Rebuilt) {
    // Only the tables and the path order move; this catalog's journal, separator, pool function
    // and thread threshold stay. The order moves together with TDoks so that it still fits it.
    TDoks = std::move(Rebuilt.TDoks);
    TGroups = std::move(Rebuilt.TGroups);
    TTags = std::move(Rebuilt.TTags);
    TMatch = std::move(Rebuilt.TMatch);
    pathOrder_ = std::move(Rebuilt.pathOrder_);
}

void Catalog::TakeLoadedTable(CatalogTable table, MemoryTable&& Loaded) {
    MutableTable(table) = std::move(Loaded);
    // For TDoks this rebuilds the path order too, since the loaded rows replace those it was built
    // from.
    PrepareLookups(table);
}

void Catalog::ForgetTagCategories() {
    // Rows already null are skipped, so no field is written without a change.
    for (RowId r : TTags.Rows())
        if (!TTags.IsNull(r, tagGroupID)) TTags.SetField(r, tagGroupID, FieldValue{});
}

void Catalog::PrepareLookups(CatalogTable table) {
    // The pairs are found by document or by tag, never by their own key: a
    // pair of both is looked for among the few of its document.
    switch (table) {
        case CatalogTable::TDoks:
            // Documents are found by ID and by path; the path order is rebuilt from the rows the
            // table holds now.
            TDoks.EnsureLookups({{dokID}, {dokFile}});
            PreparePathOrder();
            break;
        case CatalogTable::TTags: TTags.EnsureLookups({{tagID}, {tagTag}, {tagGroupID}}); break;
        case CatalogTable::TGroups: TGroups.EnsureLookups({{groupID}, {groupGroup}}); break;
        case CatalogTable::TMatch: TMatch.EnsureLookups({{matchFile}, {matchTag}}); break;
    }
}

std::optional<RowId> Catalog::PairRow(int32_t DocID, int32_t TagID) const {
    // Only the document's own pairs are scanned, so the cost is its number of tags; the first pair
    // with the tag is returned.
    for (RowId m : TMatch.FindAll(matchFile, DocID))
        if (TMatch.GetInt(m, matchTag) == TagID) return m;
    return std::nullopt;
}

// ---------------------------------------------------------------- lookups

std::string Catalog::FileOfDocID(int32_t ID) const { return TextOf(TDoks, TDoks.Locate(dokID, ID), dokFile); }

int32_t Catalog::DocIDOfFile(const std::string& FileName) const { return IdOf(TDoks, TDoks.Locate(dokFile, FileName)); }

int32_t Catalog::TagIDOfTag(const std::string& Tag) const { return IdOf(TTags, TTags.Locate(tagTag, Tag)); }

std::string Catalog::TagOfTagID(int32_t ID) const { return TextOf(TTags, TTags.Locate(tagID, ID), tagTag); }

int32_t Catalog::GroupIDOfGroup(const std::string& Group) const {
    return IdOf(TGroups, TGroups.Locate(groupGroup, Group));
}

std::string Catalog::GroupOfGroupID(int32_t ID) const {
    return TextOf(TGroups, TGroups.Locate(groupID, ID), groupGroup);
}

std::vector<RowId> Catalog::SortedPathRows(const std::vector<int32_t>& DocIDs, bool& Gone) const {
    std::vector<RowId> rows;
    // With a fitting order, both the sorting and the check for gone IDs come from it, without
    // reading any path text.
    if (pathOrder_.Fits(TDoks)) {
        Gone = pathOrder_.Sorted(DocIDs, rows);
        return rows;
    }
    TDoks.LocateEach(dokID, DocIDs, rows);
    // std::remove packs the found rows to the front; Gone is taken before the resize, while rows
    // still has one entry per ID.
    const size_t found = size_t(std::remove(rows.begin(), rows.end(), platform::MemoryTable::kNoRow) - rows.begin());
    Gone = found < rows.size();
    rows.resize(found);
    std::vector<std::string_view> paths;
    TDoks.TextsOf(rows, dokFile, paths);
    const std::vector<uint32_t> order = platform::CompareTextOrder(paths);
    std::vector<RowId> sorted;
    sorted.reserve(order.size());
    // Equal neighbours are one document asked for twice: IDs {5, 3, 5} with paths "b" and "A" give
    // rows r5, r3, r5, ordered "A", "b", "b", and yield r3, r5.
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || paths[order[i]] != paths[order[i - 1]]) sorted.push_back(rows[order[i]]);
    return sorted;
}

std::vector<std::string_view> Catalog::SortedPaths(const std::vector<int32_t>& DocIDs, bool& Gone) const {
    std::vector<std::string_view> paths;
    // The views point into TDoks, so they are used before any change to that table.
    TDoks.TextsOf(SortedPathRows(DocIDs, Gone), dokFile, paths);
    return paths;
}

std::string Catalog::JoinPathsOfPairs(const std::vector<RowId>& Pairs) const {
    std::vector<int32_t> ids;
    // One document ID per pair; a document with several of the listed tags appears more than once,
    // and SortedPaths keeps it once.
    TMatch.IntsOf(Pairs, matchFile, ids);
    bool gone = false;
    std::vector<std::string_view> paths = SortedPaths(ids, gone);
    // A pair whose document is gone lists an empty path, which sorts first.
    if (gone && (paths.empty() || !paths.front().empty())) paths.insert(paths.begin(), std::string_view());
    return formats::JoinDelimited(paths, separator_);
}

std::string Catalog::JoinedMatches(const std::string& Key, bool ByTag) const {
    if (ByTag) {
        const int32_t id = TagIDOfTag(Key);
        // An unknown tag or path returns "" before any pair is read.
        if (id == -1) return {};
        return JoinPathsOfPairs(TMatch.FindAll(matchTag, id));
    }
    const int32_t id = DocIDOfFile(Key);
    if (id == -1) return {};
    formats::TagList tags(separator_);
    // TagOfTagID gives "" for a tag ID whose row is gone.
    for (RowId m : TMatch.FindAll(matchFile, id)) tags.Add(TagOfTagID(TMatch.GetInt(m, matchTag)));
    return tags.DelimitedText();
}

Catalog::DocumentDates Catalog::DatesOfDocument(const std::string& FileName) const {
    const auto row = TDoks.Locate(dokFile, FileName);
    // Locate runs once for both fields; with no row both dates are "".
    return {TextOf(TDoks, row, dokErstelldatum), TextOf(TDoks, row, dokModdatum)};
}

std::string Catalog::CategoryOfIndexedTag(const std::string& Tag) const {
    const auto row = TTags.Locate(tagTag, Tag);
    // A tag with no recorded category gives "", as an unknown tag does.
    if (!row || TTags.IsNull(*row, tagGroupID)) return {};
    return GroupOfGroupID(TTags.GetInt(*row, tagGroupID));
}

std::string Catalog::FilesOfCategory(const std::string& Group) const {
    const int32_t gid = GroupIDOfGroup(Group);
    if (gid == -1) return {};
    return JoinPathsOfPairs(PairsOfCategory(gid));
}

std::vector<RowId> Catalog::PairsOfCategory(int32_t GroupID) const {
    std::vector<RowId> pairs;
    // A document with two tags of the category gets two pairs here; the callers' sorting or
    // LiveDocIDs keeps it once.
    for (RowId t : TTags.FindAll(tagGroupID, GroupID)) {
        const std::vector<RowId> ofTag = TMatch.FindAll(matchTag, TTags.GetInt(t, tagID));
        pairs.insert(pairs.end(), ofTag.begin(), ofTag.end());
    }
    return pairs;
}

namespace {

std::vector<std::string> TextsInRowOrder(const MemoryTable& table, int field) {
    std::vector<std::string> texts;
    texts.reserve(table.RecordCount());
    // ForEachRow's order is the table's row order, which AllTags and AllCategories hand on
    // unsorted.
    table.ForEachRow([&](RowId r) { texts.push_back(table.GetText(r, field)); });
    return texts;
}

}  // namespace

// Rows stay in ascending ID order (appends only, and a loaded file's order).
std::vector<std::string> Catalog::AllTags() const { return TextsInRowOrder(TTags, tagTag); }

std::vector<std::string> Catalog::AllCategories() const { return TextsInRowOrder(TGroups, groupGroup); }

// ---------------------------------------------------------------- lookups by key

std::vector<int32_t> Catalog::LiveDocIDs(std::vector<int32_t> ids) const {
    // Sorting first lets std::unique drop every repeat, not only neighbours: {7, 2, 7} becomes {2,
    // 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // With a fitting order, Holds answers for each ID; otherwise each ID is looked up in TDoks.
    if (pathOrder_.Fits(TDoks))
        std::erase_if(ids, [&](int32_t id) { return !pathOrder_.Holds(id); });
    else
        std::erase_if(ids, [&](int32_t id) { return !TDoks.Locate(dokID, id); });
    return ids;
}

std::vector<int32_t> Catalog::DocIDsOfTag(const std::string& Tag) const {
    const int32_t id = TagIDOfTag(Tag);
    if (id == -1) return {};
    std::vector<int32_t> ids;
    // Pairs may name a document whose row is gone; LiveDocIDs drops those and sorts the rest.
    TMatch.IntsOf(TMatch.FindAll(matchTag, id), matchFile, ids);
    return LiveDocIDs(std::move(ids));
}

std::vector<int32_t> Catalog::DocIDsOfCategory(const std::string& Group) const {
    const int32_t gid = GroupIDOfGroup(Group);
    if (gid == -1) return {};
    std::vector<int32_t> ids;
    // A document carrying several tags of the category appears once per pair until LiveDocIDs
    // removes the repeats.
    TMatch.IntsOf(PairsOfCategory(gid), matchFile, ids);
    return LiveDocIDs(std::move(ids));
}

std::vector<int32_t> Catalog::AllDocIDs() const {
    std::vector<int32_t> ids;
    ids.reserve(TDoks.RecordCount());
    TDoks.ForEachRow([&](RowId r) { ids.push_back(TDoks.GetInt(r, dokID)); });
    // Already ascending unless the table was loaded out of order.
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    return ids;
}

// ---------------------------------------------------------------- maintenance

std::string Catalog::CategoryOf(const std::string& tag) const {
    // Without a function set, no tag has a pool category.
    return categoryOfTag_ ? categoryOfTag_(tag) : std::string();
}

DocumentEntry DocumentEntry::Of(const formats::Info& Info) {
    DocumentEntry e;
    // An empty date stays unset; a non-empty one of another form becomes "" through PdfDateToIso,
    // so a date can be set and empty.
    if (!Info.CreationDate.empty()) e.Created = PdfDateToIso(Info.CreationDate);
    if (!Info.ModDate.empty()) e.Modified = PdfDateToIso(Info.ModDate);
    e.Tags = formats::TagsOfText(Info.Keywords).Items();
    return e;
}

void Catalog::AddFileToCatalog(const std::string& FileName, const formats::Info& Info) {
    AddEntryToCatalog(FileName, DocumentEntry::Of(Info));
}

void Catalog::AddEntryToCatalog(const std::string& FileName, const DocumentEntry& Entry) {
    AddEntry(FileName, Entry);
    // The journal is called only after the index changed, so it gets what the index holds.
    JournalDocument(FileName);
}

void Catalog::JournalDocument(const std::string& FileName) {
    if (!journal_ || !journal_->recording()) return;
    // The record is read back from the index, so it carries the document's earlier tags as well as
    // those just added.
    if (const auto entry = EntryOfDocument(FileName)) journal_->Document(FileName, *entry);
}

int32_t Catalog::GroupIDForCategory(const std::string& Category) {
    auto group = TGroups.Locate(groupGroup, Category);
    // A missing category is appended; its ID is the AutoInc key the append assigns.
    if (!group) {
        Record r = TGroups.NewRecord();
        r[groupGroup] = FieldValue::Of(Category);
        group = TGroups.Append(std::move(r));
    }
    return TGroups.GetInt(*group, groupID);
}

void Catalog::DropGroupWithoutTags(int32_t GroupID) {
    // Only the count of tag rows naming the group decides, so a group still named by any tag
    // stays.
    if (TTags.CountOf(tagGroupID, GroupID) == 0)
        if (const auto group = TGroups.Locate(groupID, GroupID)) TGroups.Delete(*group);
}

void Catalog::AddEntry(const std::string& FileName, const DocumentEntry& Entry) {
    auto doc = TDoks.Locate(dokFile, FileName);
    if (!doc) {
        Record r = TDoks.NewRecord();
        r[dokFile] = FieldValue::Of(FileName);
        if (Entry.Created) r[dokErstelldatum] = FieldValue::Of(*Entry.Created);
        if (Entry.Modified) r[dokModdatum] = FieldValue::Of(*Entry.Modified);
        // Fits is asked before the append, since afterwards TDoks no longer matches the order;
        // Insert and Sync then bring the order up to date with the grown table.
        const bool kept = pathOrder_.Fits(TDoks);
        doc = TDoks.Append(std::move(r));
        if (kept) {
            pathOrder_.Insert(TDoks, *doc);
            pathOrder_.Sync(TDoks);
        }
    }
    // An existing document keeps its stored dates here; only Reindex rewrites them.
    const int32_t docId = TDoks.GetInt(*doc, dokID);
    // The tags the document is paired with: read once, not searched for each
    // tag (a new document has none).
    std::vector<int32_t> pairedTags;
    TMatch.IntsOf(TMatch.FindAll(matchFile, docId), matchTag, pairedTags);

    // The tags as every part of the program reads a document's tag text.
    for (const std::string& tag : Entry.Tags) {
        const std::string cat = CategoryOf(tag);
        // -1 means no pool category: a new tag then gets a null GroupID, and an existing tag keeps
        // the one it has.
        const int32_t gid = cat.empty() ? -1 : GroupIDForCategory(cat);
        auto tagRow = TTags.Locate(tagTag, tag);
        if (tagRow) {
            // A tag whose pool category is gone keeps the one it had.
            if (gid >= 0 && (TTags.IsNull(*tagRow, tagGroupID) || TTags.GetInt(*tagRow, tagGroupID) != gid))
                TTags.SetField(*tagRow, tagGroupID, FieldValue::Of(gid));
        } else {
            Record r = TTags.NewRecord();
            r[tagTag] = FieldValue::Of(tag);
            if (gid >= 0) r[tagGroupID] = FieldValue::Of(gid);
            tagRow = TTags.Append(std::move(r));
        }
        const int32_t tagId = TTags.GetInt(*tagRow, tagID);
        // A tag already paired is skipped; the push_back below also keeps a tag listed twice in
        // Entry.Tags from being paired twice.
        if (std::find(pairedTags.begin(), pairedTags.end(), tagId) == pairedTags.end()) {
            Record r = TMatch.NewRecord();
            r[matchFile] = FieldValue::Of(docId);
            r[matchTag] = FieldValue::Of(tagId);
            TMatch.Append(std::move(r));
            pairedTags.push_back(tagId);
        }
    }
}

void Catalog::RemoveTagsFromCatalog(const std::string& FileName, const formats::TagList& Tags) {
    for (const std::string& entry : Tags) {
        // Entries are trimmed before the exact lookup, so " x" finds the tag "x".
        const std::string tag(platform::Trim(entry));
        const auto tagRow = TTags.Locate(tagTag, tag);
        if (!tagRow) continue;
        // An unindexed tag or document skips the entry; the journal call after the loop still
        // runs.
        const auto doc = TDoks.Locate(dokFile, FileName);
        if (!doc) continue;
        const int32_t tagId = TTags.GetInt(*tagRow, tagID);
        if (const auto m = PairRow(TDoks.GetInt(*doc, dokID), tagId)) TMatch.Delete(*m);
        // The count runs after the delete, so a tag whose only pair was this one is deleted.
        if (TMatch.CountOf(matchTag, tagId) == 0) TTags.Delete(*tagRow);
        // The tag's current pool category goes when no tag row names it any more.
        const std::string cat = CategoryOf(tag);
        if (cat.empty()) continue;
        // GroupIDOfGroup gives -1 for a category that has no group row.
        DropGroupWithoutTags(GroupIDOfGroup(cat));
    }
    JournalDocument(FileName);
}

void Catalog::ReindexDocument(const std::string& FileName, const formats::Info& Info) {
    ReindexEntry(FileName, DocumentEntry::Of(Info));
}

void Catalog::ReindexEntry(const std::string& FileName, const DocumentEntry& entry) {
    Reindex(FileName, entry);
    JournalDocument(FileName);
}

void Catalog::Reindex(const std::string& FileName, const DocumentEntry& entry) {
    if (const auto doc = TDoks.Locate(dokFile, FileName)) {
        // The pairs go first, so tags and categories held only by this document are deleted before
        // AddEntry records the new tags, which may then be appended again under new IDs.
        WithdrawPairs(TDoks.GetInt(*doc, dokID));
        // The document was just read: its dates are those it holds now (a
        // write stamps the modification date), not those of its first indexing.
        auto setDate = [&](int field, const std::optional<std::string>& date) {
            const FieldValue value = date ? FieldValue::Of(*date) : FieldValue{};
            // Writes only on a change: the null states differ, or both are set with different
            // texts. A stored date with no date in the entry is cleared to null.
            if (TDoks.IsNull(*doc, field) != !date || (date && TDoks.GetText(*doc, field) != *date))
                TDoks.SetField(*doc, field, value);
        };
        setDate(dokErstelldatum, entry.Created);
        setDate(dokModdatum, entry.Modified);
    }
    // A document that is not indexed yet is appended here with the entry's dates.
    AddEntry(FileName, entry);
}

std::optional<DocumentEntry> Catalog::EntryOfDocument(const std::string& FileName) const {
    const auto doc = TDoks.Locate(dokFile, FileName);
    if (!doc) return std::nullopt;
    DocumentEntry entry;
    // Null dates stay unset, so the entry tells a missing date from one stored as "".
    if (!TDoks.IsNull(*doc, dokErstelldatum)) entry.Created = TDoks.GetText(*doc, dokErstelldatum);
    if (!TDoks.IsNull(*doc, dokModdatum)) entry.Modified = TDoks.GetText(*doc, dokModdatum);
    entry.Tags = TagsOfDocument(FileName);
    return entry;
}

std::vector<std::string> Catalog::TagsOfDocument(const std::string& FileName) const {
    std::vector<std::string> tags;
    const int32_t doc = DocIDOfFile(FileName);
    if (doc == -1) return tags;
    // The tags come in the order of the pairs, not sorted.
    for (RowId m : TMatch.FindAll(matchFile, doc)) tags.push_back(TagOfTagID(TMatch.GetInt(m, matchTag)));
    return tags;
}

bool Catalog::MoveDocument(const std::string& A, const std::string& B) {
    // Moving a path to itself changes nothing and records no move; the result says only whether
    // the path is indexed.
    if (A == B) return TDoks.Locate(dokFile, A).has_value();
    if (!TDoks.Locate(dokFile, A)) return false;
    // B's row and pairs are withdrawn without a journal record of their own; the journal gets only
    // the move.
    Remove(B);
    // A is located again after Remove has changed TDoks.
    const auto doc = TDoks.Locate(dokFile, A);
    const bool kept = pathOrder_.Fits(TDoks);
    // The row leaves the order under its old path and is inserted again under B, since its place
    // follows the path text.
    if (kept) pathOrder_.Withdraw(TDoks, *doc);
    TDoks.SetField(*doc, dokFile, FieldValue::Of(B));
    if (kept) {
        pathOrder_.Insert(TDoks, *doc);
        pathOrder_.Sync(TDoks);
    }
    if (journal_) journal_->Moved(A, B);
    return true;
}

void Catalog::WithdrawPairs(int32_t DocID) {
    // FindAll returns a vector, so the pairs are deleted while iterating over that list, not over
    // the table.
    for (RowId m : TMatch.FindAll(matchFile, DocID)) {
        const int32_t tagId = TMatch.GetInt(m, matchTag);
        TMatch.Delete(m);
        if (TMatch.CountOf(matchTag, tagId) != 0) continue;
        const auto tagRow = TTags.Locate(tagID, tagId);
        if (!tagRow) continue;
        // The group is read before the tag row is deleted; the value of GetInt is used only when
        // the field is set.
        const bool hasGroup = !TTags.IsNull(*tagRow, tagGroupID);
        const int32_t gid = TTags.GetInt(*tagRow, tagGroupID);
        TTags.Delete(*tagRow);
        if (hasGroup) DropGroupWithoutTags(gid);
    }
}

bool Catalog::RemoveDocument(const std::string& FileName) {
    // Only a removal that took place is journaled.
    if (!Remove(FileName)) return false;
    if (journal_) journal_->Removed(FileName);
    return true;
}

bool Catalog::Remove(const std::string& FileName) {
    const auto doc = TDoks.Locate(dokFile, FileName);
    if (!doc) return false;
    WithdrawPairs(TDoks.GetInt(*doc, dokID));
    // The row is withdrawn from the order while its path can still be read, then deleted; Sync
    // follows the delete.
    const bool kept = pathOrder_.Fits(TDoks);
    if (kept) pathOrder_.Withdraw(TDoks, *doc);
    TDoks.Delete(*doc);
    if (kept) pathOrder_.Sync(TDoks);
    return true;
}

bool Catalog::SyncTagCategories() {
    bool changed = false;
    std::vector<int32_t> left;  // categories that lost a tag
    for (RowId t : TTags.Rows()) {
        // The pool category is compared with the name of the recorded group, not with its ID.
        const std::string cat = CategoryOf(TTags.GetText(t, tagTag));
        const bool had = !TTags.IsNull(t, tagGroupID);
        const int32_t gid = had ? TTags.GetInt(t, tagGroupID) : -1;
        // Skipped when the recorded group's name equals the pool category, or when neither exists.
        if (had ? GroupOfGroupID(gid) == cat : cat.empty()) continue;
        TTags.SetField(t, tagGroupID, cat.empty() ? FieldValue{} : FieldValue::Of(GroupIDForCategory(cat)));
        if (had) left.push_back(gid);
        changed = true;
    }
    // Groups are dropped only after the loop: dropping one early would make a later tag of the
    // same category append it again under a new ID.
    for (int32_t gid : left) DropGroupWithoutTags(gid);
    return changed;
}

// ---------------------------------------------------------------- dates

std::string PdfDateToIso(const std::string& Date) {
    // Characters from the 1-based position `from`, at most `count`.
    auto copy = [&](size_t from, size_t count) { return from - 1 < Date.size() ? Date.substr(from - 1, count) : ""; };
    // A "D:" text takes characters 3 to 6, 7 to 8 and 9 to 10 as year, month and day; any other
    // text keeps its first 10 characters, as an ISO text without its time. copy gives "" past the
    // end, so a short text does not throw.
    const std::string s =
        Date.find("D:") != std::string::npos ? copy(3, 4) + "-" + copy(7, 2) + "-" + copy(9, 2) : Date.substr(0, 10);
    // An empty input passes this check and returns ""; a text with a letter, such as "abc",
    // returns "".
    const bool ok = std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    return ok ? s : std::string();
}

}  // namespace app
