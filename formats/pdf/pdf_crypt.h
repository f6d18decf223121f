#pragma once
// The standard security handler of PDF: the file key for the empty user
// password (RC4 40 to 128 bit, AES-128, AES-256), the key of each object, and
// decryption and encryption of strings and streams.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/info.h"
#include "formats/pdf/pdf_syntax.h"

namespace formats {

// The values of an encryption dictionary that the key derivation needs.
struct PdfSecurity {
    std::string Filter;  // "/Standard" for the standard security handler
    int32_t V = 0;
    int32_t R = 0;
    int32_t Length = 40;  // key length in bits
    std::string O, U, OE, UE;
    std::string Perms;  // revisions 5 and 6: the permissions, encrypted with the file key
    int32_t P = 0;
    bool EncryptMetadata = true;
    int32_t StringMethod = PdfCryptKey::cmNone;
    int32_t StreamMethod = PdfCryptKey::cmNone;
    bool Supported = false;  // a handler and methods this module can work with
};

// Reads the encryption dictionary at `dict`.
PdfSecurity ReadPdfSecurity(PdfBytes d, const PdfDict& dict);

// The file key for the empty user password; Derived stays false when the
// handler is not supported or the empty password is not the user password.
PdfCryptKey DeriveEmptyUserKey(const PdfSecurity& security, std::string_view firstId);

// Decrypts / encrypts the bytes of a string or stream of object (num, gen).
// Decryption gives nullopt-like failure as false (damaged padding, short data).
bool PdfDecrypt(const PdfCryptKey& key, int32_t method, int32_t num, int32_t gen, std::string_view in,
                std::string& out);
std::string PdfEncrypt(const PdfCryptKey& key, int32_t method, int32_t num, int32_t gen, std::string_view in);

// RC4 with `key` over `data` (encryption and decryption are the same).
std::string Rc4(std::string_view key, std::string_view data);

}  // namespace formats
