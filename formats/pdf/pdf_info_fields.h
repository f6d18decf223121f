#pragma once
// The entries of a PDF's document-information dictionary that Morvel
// manages: the one list that the reader, the writer and the carrying over of
// other entries walk. Each names the record field it fills and the value of
// the XMP packet that stands for it. In the order the writer writes them.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/info.h"
#include "formats/pdf/xmp_packet.h"

namespace formats {

struct PdfInfoField {
    std::string_view Key;
    std::string Info::*Field;
    std::string XmpValues::*Xmp;
};

inline constexpr PdfInfoField kPdfInfoFields[] = {
    {"/Title", &Info::Title, &XmpValues::Title},
    {"/Author", &Info::Author, &XmpValues::Author},
    {"/Keywords", &Info::Keywords, &XmpValues::Keywords},
    {"/Subject", &Info::Subject, &XmpValues::Subject},
    {"/Creator", &Info::Creator, &XmpValues::Creator},
    {"/Producer", &Info::Producer, &XmpValues::Producer},
    {"/CreationDate", &Info::CreationDate, &XmpValues::CreationDate},
    {"/ModDate", &Info::ModDate, &XmpValues::ModDate},
};

// The record's texts of kPdfInfoFields, in that order: what a read keeps in
// Info::PdfTextsRead.
inline std::vector<std::string> PdfInfoTexts(const Info& info) {
    std::vector<std::string> texts;
    for (const PdfInfoField& f : kPdfInfoFields) texts.push_back(info.*f.Field);
    return texts;
}

// True when the record's `field` (one of kPdfInfoFields) does not hold the
// text the read gave: its caller changed it. A record that was not read holds
// only what its caller gave, every field of it.
inline bool ChangedSinceRead(const Info& info, std::string Info::*field) {
    if (info.PdfTextsRead.size() != std::size(kPdfInfoFields)) return true;
    for (size_t i = 0; i < std::size(kPdfInfoFields); ++i)
        if (kPdfInfoFields[i].Field == field) return info.*field != info.PdfTextsRead[i];
    return true;
}

}  // namespace formats
