#pragma once
// The fast path of OfficePackage's reading by name (OfficePackage::ReadEntry):
// an entry of a package read straight from its central directory, without
// opening the package through the zip library. The package class takes this
// road for a plain package and opens the package through the library only
// when this says no; the library stays the reference, and the tests hold this
// reading to it entry by entry.
//
// Why: while it opens a package the zip library turns the DOS time of every
// entry into a time_t through the C library's mktime. mktime consults the
// local time zone under a lock shared by the whole process (and, with TZ
// unset, asks the file system whether /etc/localtime changed, each time), so
// readers on many threads queue there. Reading a part needs no time at all.
//
// "Plain" is narrow on purpose: a package is read here only when the library
// would accept it and give the same bytes for the part, and the package
// passes OfficePackage's own checks. Exactly one end record in the library's
// search window (bytes after it are left alone, as other readers leave them),
// no Zip64 in the central directory, a central directory that ends where the
// end record begins, ASCII names without NUL, no two alike, well-formed extra
// fields of no kind the library rewrites names or sizes from, no encryption,
// no symbolic link, entries that begin with a local header of their name
// before the central directory, and a part stored or deflated that unpacks to
// exactly its size and CRC. What else a local header says (time, sizes, CRC,
// version, extra fields) is not compared: the central directory describes
// the entry, for the library as for other readers. Anything else, also
// anything merely unusual, gives NotPlain, and the library decides, with its
// own messages.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace formats {

enum class PlainPart {
    Read,      // `part` holds the entry's bytes
    Missing,   // a plain package without such an entry
    NotPlain,  // open the package through the zip library instead
};

// The first entry whose name equals `name` (ASCII letters without regard to
// case, as OfficePackage::Find) of the package in `data`, unpacked into `part`
// when it unpacks to at most `maxSize` bytes.
PlainPart ReadPlainPackagePart(std::span<const uint8_t> data, std::string_view name, uint64_t maxSize,
                               std::string& part);

}  // namespace formats
