#pragma once
// Info: the metadata record through which every reader hands a document's
// metadata to the application and every writer takes it back.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace formats {

// Document kinds (Info::FileType).
enum FileTypeCode : int32_t {
    ftPdf = 0,
    ftOoxml = 1,
    ftOpenDocument = 2,
    ftJpeg = 3,
    ftMp3 = 4,
};

// One cross-reference entry collected by the PDF reader.
struct XRefEntry {
    int32_t ObjNum = 0;
    // Byte offset of the object in the file; for an object inside an object
    // stream, its index within that stream.
    int32_t Offset = 0;
    // Position of the object's text in the loaded data; -1 for none (the
    // object lies inside an object stream).
    int64_t ObjStart = -1;
    // Number of the object stream holding the object; -1 for a type-1 entry.
    int32_t StreamObj = -1;
};

// The key of an encrypted PDF, derived from the empty user password, and the
// methods its standard security handler uses for strings and streams.
struct PdfCryptKey {
    enum Method : int32_t { cmNone = 0, cmRC4 = 1, cmAESV2 = 2, cmAESV3 = 3 };
    bool Derived = false;  // false: the key could not be derived
    std::string Key;
    int32_t StringMethod = cmNone;
    int32_t StreamMethod = cmNone;
    bool EncryptMetadata = true;
};

struct Info {
    int32_t FileType = 0;
    std::string Title;
    std::string Author;
    std::string Subject;
    std::string Producer;
    std::string Keywords;
    std::string CreationDate;
    std::string ModDate;
    std::string Creator;
    std::string Comments;
    std::string Category;
    bool Encrypted = false;
    int32_t EncryptObj = -1;
    int32_t EncryptGen = 0;
    std::string FileID;
    bool IsPdf = true;
    bool HasXmpPacket = false;
    int32_t StartXRef = -1;
    bool XRefFlate = false;
    int32_t XmpOffset = 0;
    int32_t XmpLength = 0;
    int32_t InfoObj = -1;
    int32_t InfoGen = 0;
    int32_t RootObj = -1;
    int32_t RootGen = 0;
    int32_t MetadataObj = -1;
    int32_t XRefSize = 0;
    int32_t PrevXRef = -1;
    // Index into XRefEntries of the entry being built; scratch of a PDF read.
    int32_t CurEntry = -1;
    // The PDF reader's cross-reference entries; empty outside a PDF read.
    std::vector<XRefEntry> XRefEntries;
    // Why no update may be appended to the PDF that was read (empty: one may):
    // a cross-reference section that startxref or a /Prev points to could not
    // be found or read, or the Info dictionary the sections list could not be.
    std::string PdfDamage;
    std::string Artist;
    std::string Album;
    std::string Year;

    // The file the record was read from, as it was then; unknown when the
    // record was not read from a file. A writer replaces the document only
    // while its path still names that very file, unchanged.
    platform::FileIdentity ReadFrom;

    // More bookkeeping of the PDF reader for the writer.
    int64_t PdfFileSize = -1;  // size of the file that was read
    bool XmpInPlace = false;   // the packet at XmpOffset may be rewritten at its length
    std::string XmpPacket;     // the packet's text as read (decoded)
    std::string TrailerKeys;   // entries of the newest trailer that an update carries over
    std::string InfoKeys;      // entries of the Info dictionary that Morvel does not manage
    std::string RootDict;      // the catalog dictionary, its strings decrypted
    PdfCryptKey Crypt;         // for an encrypted document
    // The texts of the Info fields as the read gave them (in the order of the
    // PDF's Info fields); empty when the record was not read. The writer tells
    // by them a field its caller changed or emptied from one left as read.
    std::vector<std::string> PdfTextsRead;
};

// The text fields that carry a document's metadata, by their names: the one
// list for code that walks every field (metatool, tests).
struct InfoTextField {
    const char* Name;
    std::string Info::*Member;
};
inline constexpr InfoTextField kInfoTextFields[] = {
    {"Title", &Info::Title},       {"Author", &Info::Author},     {"Subject", &Info::Subject},
    {"Producer", &Info::Producer}, {"Keywords", &Info::Keywords}, {"CreationDate", &Info::CreationDate},
    {"ModDate", &Info::ModDate},   {"Creator", &Info::Creator},   {"Comments", &Info::Comments},
    {"Category", &Info::Category}, {"Artist", &Info::Artist},     {"Album", &Info::Album},
    {"Year", &Info::Year},
};

// Resets every field except FileType, CurEntry and XRefEntries.
void ClearInfo(Info& info);

}  // namespace formats
