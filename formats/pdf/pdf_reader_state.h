#pragma once
// The state of one PDF read, shared by the reader, the cross-reference
// stream and object stream decoder and the XMP reader.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/info.h"
#include "formats/options.h"
#include "formats/pdf/pdf_syntax.h"

namespace formats {

struct PdfReadState {
    PdfReadState(Info& record, PdfBytes data, const ReadOptions& options)
            : info(record),
              Data(data),
              ReadAll(options.ReadAll),
              XmlPrio(options.XmlPrio),
              Separator(options.Separator) {}

    Info& info;
    PdfBytes Data;
    size_t Cur = 0;
    size_t DictStart = 0;
    bool ReadAll;
    bool XmlPrio;
    char Separator;
    // (first object number, count) of the cross-reference stream read last.
    std::vector<std::pair<int32_t, int32_t>> Subsections;
    // Object number -> index of its newest entry in info.XRefEntries.
    std::unordered_map<int32_t, size_t> Index;

    // Decoded object streams, each inflated once per read.
    struct ObjStm {
        bool Ok = false;
        std::string Data;
        std::vector<std::pair<int32_t, int64_t>> Pairs;  // object number, offset after /First
        int64_t First = 0;
    };
    std::unordered_map<int32_t, ObjStm> ObjStms;
    int Depth = 0;  // nesting of object loads (indirect lengths inside object streams)
};

// Appends an entry; an older entry for the same number stays hidden.
void AddEntry(PdfReadState& s, const XRefEntry& e);
const XRefEntry* FindEntry(const PdfReadState& s, int32_t num);
// Moves the cursor just after the number of object `num`; false when the
// entry is missing, in an object stream, or another number stands there.
bool GotoObject(PdfReadState& s, int32_t num);
bool IsInObjStm(const PdfReadState& s, int32_t num);

// The body of an object: where its value starts, in the file or in the
// decoded data of its object stream.
struct PdfObject {
    PdfBytes Bytes;
    size_t Start = 0;
    int32_t Num = -1;
    int32_t Gen = 0;
    bool InObjStm = false;
    std::string Owned;  // the object's text when it comes from an object stream
};
bool LoadObject(PdfReadState& s, int32_t num, PdfObject& obj);

// A stream object in the file.
struct PdfStreamData {
    PdfDict Dict;
    size_t DataStart = 0;
    size_t Length = 0;
    bool LengthChecked = false;  // "endstream" follows the data of /Length bytes
    bool Filtered = false;       // the stream names a filter
    std::vector<uint8_t> Decoded;
};
// Reads the stream whose dictionary starts at `obj.Start` (an object in the
// file). With `decrypt`, an encrypted document's stream is decrypted first.
// False when the stream cannot be located or decoded (the location fields
// may still be set).
bool ReadStream(PdfReadState& s, const PdfObject& obj, bool decrypt, PdfStreamData& out);

// Decrypts a string of object (num, gen) of an encrypted document; plain
// strings (those inside object streams) come back unchanged.
std::string DecryptString(const PdfReadState& s, const PdfObject& obj, const std::string& bytes);

}  // namespace formats
