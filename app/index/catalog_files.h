#pragma once
// The index files: one per table, named after it with ".dat", holding the
// table's stream as raw DEFLATE, and the set file "Index.set" that ties the
// four into one set: for each, its size, its checksum and the size of its
// stream, and the temporary file a save writes it to first.
//
// A save writes the four new files beside the old ones and flushes them,
// then writes the set file, which names them (from that moment on the new set
// is the index), and then renames them into place. A load takes a file only
// when it is the one the set file names; a file the save had not yet renamed
// into place is renamed then. So a save ended at any moment leaves the old
// set or the new one, never a mix. Files without a set file (written before
// there was one) are loaded when each is sound; a set with a file missing,
// refused or not its own is a damaged index.
//
// The index storage (this folder: the tables of catalog.h, the files, their
// cache and their compression) deflates through platform's level-9 engine
// (platform/deflate_level9.h) because zlib's level 9 spends nearly all of a
// save's time walking its hash chains, one dependent memory read per
// candidate; the engine makes the same choices from candidates kept side by
// side, and saves a fresh index of a million documents in half the time.
// What it guarantees:
// - The files hold, byte for byte, what zlib 1.2.13 makes of the tables'
//   streams at level 9 (raw, 15-bit window, memory level 8, default
//   strategy), deflated in pieces of 128 KiB (index_compression.h); a test
//   pins their SHA-256 sums.
// - Every piece the compressor makes is inflated and compared with its data
//   before it is written; one that would not come back whole is made by zlib
//   instead. A piece of an earlier file is taken over only when it inflates
//   to exactly the new bytes. A fault can cost time, never an index.
// - A save leaves the old set or the new one (above). A load reads every
//   file a buffer at a time and checks its rows as they are inflated, counts
//   and lengths before memory is taken for them, whatever the set file says:
//   a hostile file is refused at its first fault, having taken no more memory
//   than the sound rows before it. A file that nothing vouches for is walked
//   whole before it is kept, so it costs little memory whatever it claims.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/index/catalog.h"
#include "app/index/catalog_file_cache.h"

namespace app {

// Dir + "Index.set".
std::string IndexSetPath(const std::string& Dir);

// Called after each step of a save that changes what lies on the disk, with
// the step's name: a test ends the process there.
using SaveStepHook = std::function<void(std::string_view step)>;

// Writes the four index files and the set file into Dir (see above). A file
// there that is read-only, or no file, stops the save before anything is
// written. Throws platform::IoError on failure, with the old set in place.
void SaveCatalog(const Catalog& catalog, const std::string& Dir);
// As above, taking unchanged pieces over from the files the cache knows (when
// they are still the files it knows) instead of deflating them again; the
// files are the same as without the cache. Afterwards the cache knows the new
// files. Returns how many pieces were taken over and how many deflated.
CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache& cache);
CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache* cache,
                              const SaveStepHook& afterStep);

// Which tables came from their files (in the order of CatalogTableNames).
using CatalogLoadResult = std::array<bool, 4>;

// What a load found in the folder.
struct IndexLoad {
    CatalogLoadResult tables{};
    // The files are not one sound set: a file is missing, refused or not
    // the one the set file names, or the set file is damaged. Nothing but
    // a rebuild mends that.
    bool damaged = false;
    // The temporary files the set file names that are still there (a save
    // ended before it renamed them, and they could not be renamed now).
    std::vector<std::string> pendingFiles;
};

// Loads the four tables from Dir. A table whose file is missing, refused or
// not of the set starts empty and defined; when TDoks or TTags does, so does
// TMatch; when TGroups does, every tag loses its category (GroupID null).
IndexLoad LoadIndexFiles(Catalog& catalog, const std::string& Dir, CatalogFileCache* cache = nullptr);
CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir);
// As above; the cache then knows each file that was loaded (and nothing of the others).
CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache& cache);

// Keeps the index files and the set file in Dir as "<name>.bad" (or the
// next free ".badN") as well, so that the files of a damaged index remain
// when a save writes a new set over them; they stay in place meanwhile.
// Returns the names given; throws platform::IoError when a file cannot be
// kept (nothing may then be written over it).
std::vector<std::string> KeepDamagedIndexFiles(const std::string& Dir);

// Loads one table from the bytes of its index file / from its inflated
// stream. Throws (platform::TableError, DecompressError) for data it refuses,
// including a stream whose fields are not the table's; the table is then
// unchanged. The file's rows are checked while it is inflated, before any
// room is taken for them, so a refused file costs little memory whatever it claims.
void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes);
void LoadCatalogStream(Catalog& catalog, CatalogTable table, std::span<const uint8_t> stream);

}  // namespace app
