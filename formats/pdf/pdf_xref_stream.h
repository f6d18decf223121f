#pragma once
// Cross-reference streams and object streams, and the PNG row predictors
// that PDF allows on them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace formats {

struct PdfReadState;

// Reads the cross-reference stream whose object number and generation were
// just read (the dictionary starts at s.DictStart) and appends its entries.
// False when the stream gives no entries.
bool ParseXRefStream(PdfReadState& s);

// The whole text of object `num`, stored in an object stream (up to where
// the next object begins, zero bytes included); false when it cannot be
// found or is empty.
bool ExtractFromObjStm(PdfReadState& s, int32_t num, std::string& text);

// Undoes the PNG predictors of rows of one type byte and `columns` data bytes,
// in place and in one pass; returns the new length. A last partial row is
// restored as far as it goes.
size_t UnpredictRows(uint8_t* data, int32_t columns, size_t length);
uint8_t AverageOf(uint8_t a, uint8_t b);
uint8_t PaethPredictor(uint8_t left, uint8_t above, uint8_t upperLeft);

}  // namespace formats
