#include "formats/pdf/pdf_crypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace formats {

namespace {

const uint8_t kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string_view PadText() { return {reinterpret_cast<const char*>(kPad), 32}; }

// The algorithms, each looked up once. OpenSSL 3 looks an algorithm named
// by EVP_sha256() and the like up in its provider store every time it is
// used, under a lock of the whole process, so readers on many threads would
// queue there for every digest and every block of AES.
struct Algorithms {
    const EVP_MD* md5;
    const EVP_MD* sha256;
    const EVP_MD* sha384;
    const EVP_MD* sha512;
    const EVP_CIPHER* aes128cbc;
    const EVP_CIPHER* aes256cbc;
};

const Algorithms& Algorithm() {
    static const Algorithms algorithms = [] {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
        auto md = [](const char* name, const EVP_MD* implicit) {
            const EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
            return fetched ? fetched : implicit;
        };
        auto cipher = [](const char* name, const EVP_CIPHER* implicit) {
            const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, name, nullptr);
            return fetched ? fetched : implicit;
        };
        return Algorithms{md("MD5", EVP_md5()),
                          md("SHA2-256", EVP_sha256()),
                          md("SHA2-384", EVP_sha384()),
                          md("SHA2-512", EVP_sha512()),
                          cipher("AES-128-CBC", EVP_aes_128_cbc()),
                          cipher("AES-256-CBC", EVP_aes_256_cbc())};
#else
        return Algorithms{EVP_md5(), EVP_sha256(), EVP_sha384(), EVP_sha512(), EVP_aes_128_cbc(), EVP_aes_256_cbc()};
#endif
    }();
    return algorithms;
}

std::string Digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) throw std::runtime_error("digest failed");
    return std::string(reinterpret_cast<const char*>(out), n);
}

std::string Md5(std::string_view data) { return Digest(Algorithm().md5, data); }

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
    CipherCtx() = default;
    CipherCtx(const CipherCtx&) = delete;
    CipherCtx& operator=(const CipherCtx&) = delete;
};

// AES-CBC with a key of 16 or 32 bytes; `padding` selects PKCS#7. `c` is a
// context to use (and reuse), or a fresh one when null.
bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::string_view in, bool padding,
            std::string& out, CipherCtx* c = nullptr) {
    const EVP_CIPHER* cipher = key.size() == 32   ? Algorithm().aes256cbc
                               : key.size() == 16 ? Algorithm().aes128cbc
                                                  : nullptr;
    if (!cipher || iv.size() != 16) return false;
    CipherCtx own;
    if (!c) c = &own;
    if (!c->ctx) return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(c->ctx, cipher, nullptr, k, v, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(c->ctx, padding ? 1 : 0);
    out.resize(in.size() + 32);
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(c->ctx, o, &n1, reinterpret_cast<const unsigned char*>(in.data()), int(in.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(c->ctx, o + n1, &n2) != 1) return false;
    out.resize(size_t(n1 + n2));
    return true;
}

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
}

int32_t MethodOfFilter(PdfBytes d, const PdfDict& encrypt, const std::string& filterName, bool& known) {
    known = true;
    if (filterName == "/Identity") return PdfCryptKey::cmNone;
    const DictEntry* cf = encrypt.Find("/CF");
    PdfDict cfDict, filter;
    if (cf && ReadPdfDict(d, cf->ValueStart, cf->ValueEnd, cfDict)) {
        if (const DictEntry* f = cfDict.Find(filterName); f && ReadPdfDict(d, f->ValueStart, f->ValueEnd, filter)) {
            const std::string cfm = DictName(d, filter, "/CFM").value_or("/None");
            if (cfm == "/V2") return PdfCryptKey::cmRC4;
            if (cfm == "/AESV2") return PdfCryptKey::cmAESV2;
            if (cfm == "/AESV3") return PdfCryptKey::cmAESV3;
            if (cfm == "/None") return PdfCryptKey::cmNone;
        }
    }
    known = false;
    return PdfCryptKey::cmNone;
}

// The hash of ISO 32000-2 for revision 6 (user password: no extra user bytes).
// It takes some 64 rounds of an AES encryption and a digest of a few
// kilobytes each, deliberately slow; the rounds reuse one context for the
// cipher (only its key changes) and one for each digest, so that they cost
// little beyond the two computations themselves.
std::string Hash2B(std::string_view password, std::string_view salt) {
    const Algorithms& a = Algorithm();
    struct Contexts {
        EVP_MD_CTX* md[3] = {EVP_MD_CTX_new(), EVP_MD_CTX_new(), EVP_MD_CTX_new()};
        CipherCtx cipher;
        ~Contexts() {
            for (EVP_MD_CTX* m : md) EVP_MD_CTX_free(m);
        }
    } c;
    const EVP_MD* const mds[3] = {a.sha256, a.sha384, a.sha512};
    for (int i = 0; i < 3; ++i)
        if (!c.md[i] || EVP_DigestInit_ex(c.md[i], mds[i], nullptr) != 1) return {};
    if (!c.cipher.ctx || EVP_CipherInit_ex(c.cipher.ctx, a.aes128cbc, nullptr, nullptr, nullptr, 1) != 1) return {};
    EVP_CIPHER_CTX_set_padding(c.cipher.ctx, 0);
    unsigned char k[EVP_MAX_MD_SIZE];
    unsigned int kn = 0;
    if (EVP_DigestUpdate(c.md[0], password.data(), password.size()) != 1 ||
        EVP_DigestUpdate(c.md[0], salt.data(), salt.size()) != 1 || EVP_DigestFinal_ex(c.md[0], k, &kn) != 1)
        return {};
    std::string k1;
    std::vector<unsigned char> e(64 * (password.size() + EVP_MAX_MD_SIZE) + 32);
    int last = 0;  // the last byte of the latest encryption
    for (int round = 0; round < 64 || last > round - 32; ++round) {
        // 64 times the password and the last hash, encrypted with the
        // hash's first 16 bytes as the key and the next 16 as the vector.
        k1.clear();
        for (int i = 0; i < 64; ++i) {
            k1 += password;
            k1.append(reinterpret_cast<const char*>(k), kn);
        }
        int n = 0;
        if (EVP_CipherInit_ex(c.cipher.ctx, nullptr, nullptr, k, k + 16, 1) != 1 ||
            EVP_CipherUpdate(c.cipher.ctx, e.data(), &n, reinterpret_cast<const unsigned char*>(k1.data()),
                             int(k1.size())) != 1 ||
            n != int(k1.size()))
            return {};
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += e[size_t(i)];
        last = e[size_t(n - 1)];
        EVP_MD_CTX* md = c.md[sum % 3];
        if (EVP_DigestInit_ex(md, nullptr, nullptr) != 1 || EVP_DigestUpdate(md, e.data(), size_t(n)) != 1 ||
            EVP_DigestFinal_ex(md, k, &kn) != 1)
            return {};
        if (round > 10000) return {};  // cannot happen with sound data; a bound all the same
    }
    return std::string(reinterpret_cast<const char*>(k), 32);
}

// Whether /Perms, decrypted with `fileKey`, holds the marker "adb" and the
// permissions of /P: a wrong key passes by chance once in 2^56.
bool PermsMatch(const std::string& fileKey, const PdfSecurity& s) {
    if (s.Perms.size() < 16) return false;
    std::string plain;
    if (!AesCbc(false, fileKey, std::string(16, '\0'), std::string_view(s.Perms).substr(0, 16), false, plain) ||
        plain.size() != 16)
        return false;
    return plain.compare(9, 3, "adb") == 0 && plain.compare(0, 4, Le(uint32_t(s.P), 4)) == 0;
}

}  // namespace

std::string Rc4(std::string_view key, std::string_view data) {
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i) s[size_t(i)] = uint8_t(i);
    if (!key.empty()) {
        uint8_t j = 0;
        for (int i = 0; i < 256; ++i) {
            j = uint8_t(j + s[size_t(i)] + uint8_t(key[size_t(i) % key.size()]));
            std::swap(s[size_t(i)], s[j]);
        }
    }
    std::string out(data);
    uint8_t i = 0, j = 0;
    for (char& c : out) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        c = char(uint8_t(c) ^ s[uint8_t(s[i] + s[j])]);
    }
    return out;
}

PdfSecurity ReadPdfSecurity(PdfBytes d, const PdfDict& dict) {
    PdfSecurity s;
    s.Filter = DictName(d, dict, "/Filter").value_or("");
    s.V = int32_t(DictInteger(d, dict, "/V").value_or(0));
    s.R = int32_t(DictInteger(d, dict, "/R").value_or(0));
    s.Length = int32_t(DictInteger(d, dict, "/Length").value_or(s.V == 4 ? 128 : 40));
    s.O = DictString(d, dict, "/O").value_or("");
    s.U = DictString(d, dict, "/U").value_or("");
    s.OE = DictString(d, dict, "/OE").value_or("");
    s.UE = DictString(d, dict, "/UE").value_or("");
    s.Perms = DictString(d, dict, "/Perms").value_or("");
    s.P = int32_t(uint32_t(DictInteger(d, dict, "/P").value_or(0)));
    if (const DictEntry* e = dict.Find("/EncryptMetadata"))
        s.EncryptMetadata = ValueText(d, *e).substr(0, 5) != "false";
    if (s.Filter != "/Standard") return s;
    bool knownStr = true, knownStm = true;
    switch (s.V) {
        case 1:
        case 2: s.StringMethod = s.StreamMethod = PdfCryptKey::cmRC4; break;
        case 4:
        case 5:
            s.StringMethod = MethodOfFilter(d, dict, DictName(d, dict, "/StrF").value_or("/Identity"), knownStr);
            s.StreamMethod = MethodOfFilter(d, dict, DictName(d, dict, "/StmF").value_or("/Identity"), knownStm);
            break;
        default: return s;
    }
    s.Supported = knownStr && knownStm && s.R >= 2 && s.R <= 6;
    return s;
}

PdfCryptKey DeriveEmptyUserKey(const PdfSecurity& s, std::string_view firstId) {
    PdfCryptKey key;
    key.StringMethod = s.StringMethod;
    key.StreamMethod = s.StreamMethod;
    key.EncryptMetadata = s.EncryptMetadata;
    if (!s.Supported) return key;
    if (s.R >= 5) {
        if (s.U.size() < 48 || s.UE.size() < 32) return key;
        const std::string_view u(s.U);
        const auto hash = [&](std::string_view salt) {
            return s.R == 5 ? Digest(Algorithm().sha256, salt) : Hash2B("", salt);
        };
        // The key comes first: the permissions it decrypts name themselves
        // ("adb") and repeat /P, which tells whether the empty password is the
        // user password at the price of one slow hash instead of two. A file
        // whose permissions do not check out is asked the long way, by the
        // hash of the validation salt, as before.
        const std::string inter = hash(u.substr(40, 8));
        std::string fileKey;
        if (inter.size() < 32 ||
            !AesCbc(false, inter, std::string(16, '\0'), std::string_view(s.UE).substr(0, 32), false, fileKey) ||
            fileKey.size() != 32)
            return key;
        if (!PermsMatch(fileKey, s)) {
            const std::string check = hash(u.substr(32, 8));
            if (check.size() < 32 || check.compare(0, 32, u.substr(0, 32)) != 0) return key;
        }
        key.Key = fileKey;
        key.Derived = true;
        return key;
    }
    if (s.O.size() < 32 || s.U.size() < (s.R == 2 ? 32u : 16u)) return key;
    const size_t n = s.R == 2 ? 5 : size_t(std::clamp(s.Length / 8, 5, 16));
    std::string input = std::string(PadText()) + s.O.substr(0, 32) + Le(uint32_t(s.P), 4) + std::string(firstId);
    if (s.R >= 4 && !s.EncryptMetadata) input += "\xFF\xFF\xFF\xFF";
    std::string hash = Md5(input);
    if (s.R >= 3)
        for (int i = 0; i < 50; ++i) hash = Md5(std::string_view(hash).substr(0, n));
    const std::string fileKey = hash.substr(0, n);
    if (s.R == 2) {
        if (Rc4(fileKey, PadText()) != std::string_view(s.U).substr(0, 32)) return key;
    } else {
        std::string x = Rc4(fileKey, Md5(std::string(PadText()) + std::string(firstId)));
        for (int i = 1; i <= 19; ++i) {
            std::string k = fileKey;
            for (char& c : k) c = char(uint8_t(c) ^ uint8_t(i));
            x = Rc4(k, x);
        }
        if (x.compare(0, 16, std::string_view(s.U).substr(0, 16)) != 0) return key;
    }
    key.Key = fileKey;
    key.Derived = true;
    return key;
}

namespace {

std::string ObjectKey(const PdfCryptKey& key, int32_t method, int32_t num, int32_t gen) {
    if (method == PdfCryptKey::cmAESV3) return key.Key;
    std::string input = key.Key + Le(uint32_t(num), 3) + Le(uint32_t(gen), 2);
    if (method == PdfCryptKey::cmAESV2) input += "sAlT";
    return Md5(input).substr(0, std::min<size_t>(key.Key.size() + 5, 16));
}

}  // namespace

bool PdfDecrypt(const PdfCryptKey& key, int32_t method, int32_t num, int32_t gen, std::string_view in,
                std::string& out) {
    if (method == PdfCryptKey::cmNone) {
        out.assign(in);
        return true;
    }
    if (!key.Derived) return false;
    const std::string k = ObjectKey(key, method, num, gen);
    if (method == PdfCryptKey::cmRC4) {
        out = Rc4(k, in);
        return true;
    }
    if (in.size() < 16) return false;
    if (in.size() == 16) {  // only the initialisation vector: an empty text
        out.clear();
        return true;
    }
    return AesCbc(false, k, in.substr(0, 16), in.substr(16), true, out);
}

std::string PdfEncrypt(const PdfCryptKey& key, int32_t method, int32_t num, int32_t gen, std::string_view in) {
    if (method == PdfCryptKey::cmNone) return std::string(in);
    const std::string k = ObjectKey(key, method, num, gen);
    if (method == PdfCryptKey::cmRC4) return Rc4(k, in);
    std::string iv(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), 16) != 1) throw std::runtime_error("no random bytes");
    std::string out;
    if (!AesCbc(true, k, iv, in, true, out)) throw std::runtime_error("AES encryption failed");
    return iv + out;
}

}  // namespace formats
