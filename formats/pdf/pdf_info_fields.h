#pragma once
// The entries of a PDF's document-information dictionary that Morvel
// manages: the one list that the reader, the writer and the carrying over of
// other entries walk. Each names the record field it fills and the value of
// the XMP packet that stands for it. In the order the writer writes them.

#include <string>
#include <string_view>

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

}  // namespace formats
