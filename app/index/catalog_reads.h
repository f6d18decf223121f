#pragma once
// The readers of many documents at once, for the Find tab: the paths of a
// list of documents, the documents whose path passes a test, the documents
// whose texts pass a test, and what the result grid shows of a list of paths.
// Each finds the rows of a stretch of items together and reads one field of
// the whole stretch in each pass, as BatchedReads cuts the work: in a large
// index the rows lie far apart, and the reads of one pass overlap where a row
// at a time would wait for each. The tables are only read meanwhile; the
// catalog must not change while a reader runs.
//
// A reader is a friend of the catalog: it alone, besides the catalog itself,
// reads the tables by field.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/index/batched_reads.h"
#include "app/index/catalog.h"
#include "platform/fetch_ahead.h"

namespace app {

// What the grid shows of a stretch of paths, read together.
struct DocumentsOfPaths {
    std::span<std::string> paths;  // the stretch (the caller may move them)
    size_t from = 0;               // the place of its first path in the whole list

    // Whether a document holds paths[i].
    bool Indexed(size_t i) const { return rows[i] != platform::MemoryTable::kNoRow; }
    // Of the indexed ones, in order: the dates as indexed ("" when none) and
    // the IDs of the tags, those of the k-th in tagIds[TagsBegin(k), tagEnds[k]).
    std::vector<std::string_view> created, modified;
    std::vector<int32_t> tagIds;
    std::vector<size_t> tagEnds;
    size_t TagsBegin(size_t k) const { return k ? tagEnds[k - 1] : 0; }

    // The rows of the paths (kNoRow: none), those found, and their IDs and pairs.
    std::vector<platform::RowId> rows, found, pairs;
    std::vector<int32_t> docIds;
};

// A tag as the index records it, with its category (nullptr: none); both
// stay valid while the catalog is unchanged.
struct IndexedTag {
    const std::string* tag = nullptr;
    const std::string* category = nullptr;
};

class CatalogReads {
public:
    explicit CatalogReads(const Catalog& catalog)
            : catalog_(catalog), batches_(catalog.TDoks.RowSlots(), catalog.ReadsOnThreadsFrom()) {}

    // The paths of the documents sorted without regard to case (ties in byte
    // order), each path once; IDs without a row are passed over.
    std::vector<std::string> SortedPaths(const std::vector<int32_t>& DocIDs) const;

    // The IDs of the documents whose path passes(path), in no particular order.
    template <class Passes>
    std::vector<int32_t> DocIDsWhosePath(Passes&& passes) const {
        const platform::MemoryTable& doks = catalog_.TDoks;
        const auto found = batches_.InRanges<std::vector<int32_t>>(
            doks.RowSlots(), [&](std::vector<int32_t>& ids, size_t from, size_t to) {
                for (platform::RowId r = platform::RowId(from); r < to; ++r)
                    if (doks.IsLive(r) && passes(std::string_view(doks.GetText(r, Catalog::dokFile))))
                        ids.push_back(doks.GetInt(r, Catalog::dokID));
            });
        std::vector<int32_t> ids;
        for (const auto& part : found) ids.insert(ids.end(), part.begin(), part.end());
        return ids;
    }

    // Keeps, in their order, the documents whose path passes keep(path) /
    // whose dates pass keep(created, modified): the texts of the first row in
    // table order that holds the ID, "" for a document that is gone or a date
    // that the index does not hold.
    template <class Keep>
    void KeepDocumentsByPath(std::vector<int32_t>& DocIDs, Keep&& keep) const {
        KeepDocuments(DocIDs, std::array{int(Catalog::dokFile)}, [&](const auto& texts) { return keep(texts[0]); });
    }
    template <class Keep>
    void KeepDocumentsByDates(std::vector<int32_t>& DocIDs, Keep&& keep) const {
        KeepDocuments(DocIDs, std::array{int(Catalog::dokErstelldatum), int(Catalog::dokModdatum)},
                      [&](const auto& texts) { return keep(texts[0], texts[1]); });
    }

    // Runs work(state, documents) for each stretch of the paths, with what the
    // grid shows of its documents; each thread's state starts as State{}.
    template <class State, class Work>
    void ForEachStretchOfPaths(std::vector<std::string>& paths, Work&& work) const {
        PrepareGridLookups();
        struct Thread {
            State state{};
            DocumentsOfPaths documents;
        };
        batches_.InStretches<Thread>(paths.size(), [&](Thread& t, size_t from, size_t count) {
            ReadDocumentsOfPaths(std::span(paths).subspan(from, count), from, t.documents);
            work(t.state, t.documents);
        });
    }

    // The tag of the ID and its category; tag nullptr when no tag has the ID.
    IndexedTag TagOfID(int32_t TagID) const;

private:
    template <size_t N, class Keep>
    void KeepDocuments(std::vector<int32_t>& ids, const std::array<int, N>& fields, Keep&& keep) const {
        const platform::MemoryTable& doks = catalog_.TDoks;
        const int idField = Catalog::dokID;
        doks.EnsureLookup(std::span<const int>(&idField, 1));  // before the threads read it
        std::vector<uint8_t> kept(ids.size());
        struct Buffers {
            std::vector<platform::RowId> rows;
            std::array<std::vector<std::string_view>, N> texts;
        };
        batches_.InStretches<Buffers>(ids.size(), [&](Buffers& b, size_t from, size_t count) {
            doks.LocateEach(idField, std::span<const int32_t>(ids).subspan(from, count), b.rows);
            for (size_t f = 0; f < N; ++f) doks.TextsOf(b.rows, fields[f], b.texts[f]);
            // The texts lie all over memory: those further on are fetched meanwhile.
            std::array<std::string_view, N> textsOfRow;
            platform::FetchingAhead<platform::kTextBytesAhead>(
                count,
                [&](size_t k) {
                    for (size_t f = 0; f < N; ++f) platform::Fetch(b.texts[f][k].data());
                },
                [&](size_t i) {
                    for (size_t f = 0; f < N; ++f) textsOfRow[f] = b.texts[f][i];
                    kept[from + i] = keep(textsOfRow);
                });
        });
        size_t next = 0;
        for (size_t i = 0; i < ids.size(); ++i)
            if (kept[i]) ids[next++] = ids[i];
        ids.resize(next);
    }

    // The lookups the grid's reads go through, made before any thread reads them.
    void PrepareGridLookups() const;
    void ReadDocumentsOfPaths(std::span<std::string> paths, size_t from, DocumentsOfPaths& out) const;

    const Catalog& catalog_;
    BatchedReads batches_;
};

}  // namespace app
