#pragma once
// A password-protected OOXML document is no zip package: office programs keep
// the encrypted package in a compound file (the container of the older binary
// office formats), as the streams "EncryptionInfo" and "EncryptedPackage".
// These tell such a document from a package, and from an older binary
// document that merely carries an OOXML name.

#include <cstdint>
#include <span>

namespace formats {

// True when `data` begins with the compound file signature.
bool IsCompoundFile(std::span<const uint8_t> data);

// True when `data` is a compound file whose directory holds the streams
// "EncryptionInfo" and "EncryptedPackage". A damaged container gives false.
bool HoldsEncryptedPackage(std::span<const uint8_t> data);

}  // namespace formats
