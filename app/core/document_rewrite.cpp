/*
 * Rewrites one document through a pluggable reader and writer. WithDefaults fills any missing
 * function from the settings. RewriteDocument then prepares a backup, writes, commits the backup
 * only after a good write, reads the file back and re-indexes it.
 */
#include "app/core/document_rewrite.h"

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"

namespace app {

namespace {

constexpr int32_t kNoReader = -1;

}  // namespace

DocumentIo WithDefaults(DocumentIo io, const platform::IniFile& Ini) {
    if (!io.Read)
        io.Read = [options = ReadOptionsOf(Ini)](const std::string& f, formats::Info& info) {
            ReadMetaData(f, info, options);
        };
    if (!io.Write)
        io.Write = [options = WriteOptionsOf(Ini)](const std::string& f, const formats::Info& info) {
            return WriteMetaData(f, info, options);
        };
    return io;
}

RewriteResult RewriteDocument(const std::string& FileName, const formats::Info& info, Catalog& catalog,
                              const platform::IniFile& Ini, const DocumentIo& given) {
    const DocumentIo io = WithDefaults(given, Ini);
    RewriteResult result;
    PendingBackup backup = PrepareBackup(FileName, Ini);
    if (!backup.ok()) {
        result.Outcome = backup.failure();
        return result;
    }
    result.Outcome = formats::CatchWriteFailures(FileName, [&] { return io.Write(FileName, info); });
    // Commit comes only after a successful write, so returning here leaves the backup uncommitted.
    if (!result.Outcome.ok()) return result;  // the copy goes with `backup`
    backup.Commit();

    // The index takes what the document holds now.
    result.Stored.FileType = kNoReader;
    // A read that throws, or that never sets FileType, leaves the -1 marker, so the record that
    // was written is indexed instead.
    try {
        io.Read(FileName, result.Stored);
    } catch (const std::exception&) {
        result.Stored.FileType = kNoReader;
    }
    if (result.Stored.FileType == kNoReader) result.Stored = info;
    catalog.ReindexDocument(FileName, result.Stored);
    return result;
}

}  // namespace app
