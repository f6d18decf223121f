#pragma once
// The fields of a MemoryTable (platform/memory_table.h) and what its rows
// hold: the field types as the stream codes them, a field's definition, one
// value, a record of values and a row's handle. The table and the inside its
// source files share (platform/memory_table_parts.h) both stand on these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The type codes as they stand in the stream.
enum class FieldType : uint16_t { String = 1, Integer = 3, AutoInc = 14 };

struct FieldDef {
    std::string Name;
    FieldType Type = FieldType::Integer;
    uint16_t Size = 0;  // maximum bytes of a String field; 0 for the integer types
    bool Required = false;
    bool ReadOnly = false;
};

// One field value: null, an integer or a text (which of the two is meant
// follows from the field's type).
struct FieldValue {
    bool Null = true;
    int32_t Int = 0;
    std::string Text;

    static FieldValue Of(int32_t v) { return FieldValue{false, v, {}}; }
    static FieldValue Of(std::string_view s) { return FieldValue{false, 0, std::string(s)}; }
    bool operator==(const FieldValue&) const = default;
};

// One value per field, in field order.
using Record = std::vector<FieldValue>;

// A row's handle; it stays valid until the row is deleted or the table is
// emptied (CreateTable, ClearFields, a load).
using RowId = uint32_t;

}  // namespace platform
