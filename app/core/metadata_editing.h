#pragma once
// Showing and editing every metadata field of one document: the rows each
// kind of document shows, the comparison that decides whether anything is
// written, and the command itself with the editing window and the writer
// passed in.

#include <functional>
#include <string>
#include <vector>

#include "app/core/catalog.h"
#include "formats/info.h"
#include "formats/write_outcome.h"

namespace platform { class IniFile; }

namespace app {

enum class MetaField {
    Title, Subject, Author, Creator, Producer, Tags, CreationDate, ModDate, Comments, Category, Artist, Album, Year,
};

struct MetaRow {
    MetaField field;
    const char* key;                     // the key's English text ("Title", "Date of creation" ...)
    std::string formats::Info::*member;  // the field shown in the row
};

// The rows of a kind of document: PDF and OOXML 8, OpenDocument 6, MP3 5;
// none for a JPEG picture or an unknown kind.
std::vector<MetaRow> RowsFor(int32_t FileType);
// True when the two records agree, exactly, in every field the editor shows.
bool SameMetaData(const formats::Info& A, const formats::Info& B);

// Shows the record's rows in a window and leaves the edited values in it.
using MetaDataEditStep = std::function<void(formats::Info&)>;
using MetaDataWriter = std::function<formats::WriteOutcome(const std::string& file, const formats::Info& info)>;
// Trims stray separators at the ends of Keywords.
using TrimSeparatorsStep = std::function<void(formats::Info&)>;
// Makes the backup copy before a write; false when backups are on and the copy failed.
using BackupStep = std::function<bool(const std::string& file)>;

struct MetaDataEditing {
    const platform::IniFile& ini;
    Catalog& catalog;
    MetaDataEditStep edit;
    TrimSeparatorsStep trimTagSeparators;  // empty: TrimTagSeparators
    BackupStep backupFile;                 // empty: BackupFile with `ini`
    MetaDataWriter writer;                 // empty: WriteMetaData
};

struct FullMetaDataResult {
    enum Kind {
        JpgRefused,    // "This function is not available for JPG files."
        Vanished,      // the document is no longer there
        Unreadable,    // reading it failed (detail)
        NoFields,      // a kind without rows: no window
        Unchanged,     // nothing edited: nothing written
        Written,       // written, index up to date
        BackupFailed,  // no write, index unchanged
        WriteFailed,   // the writer failed or threw (detail); index unchanged, any backup stays
    } kind = Unchanged;
    std::string file;
    std::string detail;
    // Why, for Vanished, Unreadable, BackupFailed and WriteFailed.
    formats::WriteOutcome outcome;
};

// Reads the document, lets `with.edit` change a copy of its record and,
// when something changed, trims the tag text, backs the document up, writes
// it and brings its tags in the index up to date: the old tags (split at the
// separator found in them, trimmed) go, the new ones come in. A document
// that could not be written leaves the index alone. The write replaces the
// document only while it is the very file that was read when the window
// opened: one that another program changed meanwhile is WriteFailed, Changed.
FullMetaDataResult ShowFullMetaData(const std::string& FileName, const MetaDataEditing& with);

// WriteMetaData with the settings store.
MetaDataWriter DefaultMetaDataWriter(const platform::IniFile& ini);

}  // namespace app
