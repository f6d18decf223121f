#include "formats/office/office_package.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "formats/format_error.h"
#include "formats/office/compound_file.h"
#include "formats/office/plain_package.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"

namespace formats {

namespace {

constexpr uint32_t kUnixFileTypeMask = 0170000;
constexpr uint32_t kUnixSymlink = 0120000;
constexpr uint64_t kMaxMimetypeSize = 4096;

std::string ZipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

std::string ZipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = ZipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

// Closes an archive that was only read, or one whose writing failed.
struct ArchiveDiscard {
    void operator()(zip_t* za) const {
        if (za) zip_discard(za);
    }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

// The write side of a new package: libzip writes the archive through this
// source into a temporary file beside the document (going back to patch the
// local headers), and the commit renames it over the document. The new
// archive has nothing to read, so its read side reports "no such file".
class PackageOutput {
public:
    PackageOutput(std::string target, const platform::MappedFile* source)
            : target_(std::move(target)), source_(source) {
        zip_error_init(&error_);
    }
    ~PackageOutput() { zip_error_fini(&error_); }

    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<PackageOutput*>(userdata);
        try {
            return self->Handle(data, len, cmd);
        } catch (const std::exception& e) {
            self->detail_ = e.what();
            if (dynamic_cast<const platform::IoError*>(&e)) self->ioError_ = std::current_exception();
            // A bug of our own is no failure of the file: it goes on once libzip has returned.
            if (dynamic_cast<const std::logic_error*>(&e)) self->bug_ = std::current_exception();
            zip_error_set(&self->error_,
                          cmd == ZIP_SOURCE_BEGIN_WRITE    ? ZIP_ER_TMPOPEN
                          : cmd == ZIP_SOURCE_COMMIT_WRITE ? ZIP_ER_RENAME
                                                           : ZIP_ER_WRITE,
                          0);
            return -1;
        }
    }

    bool Committed() const { return committed_; }
    // What went wrong in our own code, if anything.
    const std::string& Detail() const { return detail_; }
    // The I/O error (platform::IoError) our own code met, if any.
    const std::exception_ptr& IoFailure() const { return ioError_; }
    const std::exception_ptr& Bug() const { return bug_; }

private:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                    ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
                    ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                    ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
            case ZIP_SOURCE_STAT:
                // A new archive: nothing exists to be read.
                zip_error_set(&error_, ZIP_ER_READ, ENOENT);
                return -1;
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, len);
            case ZIP_SOURCE_FREE: return 0;
            case ZIP_SOURCE_BEGIN_WRITE:
                writer_ = std::make_unique<platform::AtomicFileWriter>(target_);
                pos_ = size_ = 0;
                return 0;
            case ZIP_SOURCE_WRITE:
                if (!writer_) break;
                writer_->writeAt(pos_, {static_cast<const uint8_t*>(data), size_t(len)});
                pos_ += len;
                size_ = std::max(size_, pos_);
                return zip_int64_t(len);
            case ZIP_SOURCE_SEEK_WRITE: {
                if (!writer_) break;
                const zip_int64_t to = zip_source_seek_compute_offset(pos_, size_, data, len, &error_);
                if (to < 0) return -1;
                pos_ = uint64_t(to);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(pos_);
            case ZIP_SOURCE_COMMIT_WRITE:
                if (!writer_) break;
                if (source_) {
                    // The entries were copied from the mapped document: it
                    // must still be what they were read from.
                    source_->checkUnchanged();
                    writer_->replaceOnlyUnchanged(source_->identity());
                }
                writer_->commit();
                writer_.reset();
                committed_ = true;
                return 0;
            case ZIP_SOURCE_ROLLBACK_WRITE:
                writer_.reset();  // the temporary file goes away
                return 0;
            default: break;
        }
        // Reading, and removing the document (libzip asks for that only when
        // an archive ends up empty), are not for this source.
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }

    std::string target_;
    const platform::MappedFile* source_;
    std::unique_ptr<platform::AtomicFileWriter> writer_;
    uint64_t pos_ = 0, size_ = 0;
    bool committed_ = false;
    std::string detail_;
    std::exception_ptr ioError_;
    std::exception_ptr bug_;
    zip_error_t error_;
};

}  // namespace

OfficePackage::OfficePackage(std::span<const uint8_t> data, const std::string& fileName)
        : data_(data), fileName_(fileName) {
    OpenLibrary();
}

OfficePackage::OfficePackage(std::span<const uint8_t> data, const std::string& fileName, const std::string& first)
        : data_(data), fileName_(fileName), firstName_(first) {
    std::string part;
    switch (ReadPlainPackagePart(data_, first, kMaxPartSize, part)) {
        case PlainPart::Read: first_ = std::move(part); break;
        case PlainPart::Missing: break;
        case PlainPart::NotPlain:
            firstName_.clear();
            OpenLibrary();
            break;
    }
}

OfficePackage::~OfficePackage() {
    if (archive_) zip_discard(archive_);
}

zip_t* OfficePackage::Library() const {
    if (!archive_) OpenLibrary();
    return archive_;
}

void OfficePackage::OpenLibrary() const {
    // libzip takes an empty file for an empty archive; a document it is not.
    if (data_.empty()) Fail("an empty file is not a zip package");
    if (IsCompoundFile(data_)) {
        if (HoldsEncryptedPackage(data_)) throw PasswordError("the document is protected by a password", fileName_);
        Fail("an older binary office document (a compound file), not a zip package");
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(data_.data(), data_.size(), 0, &error);
    if (src) {
        // Without libzip's consistency check (ZIP_CHECKCONS): it refuses
        // packages that other readers open, for bytes after the end record or
        // local headers that differ from the central directory, which
        // describes every entry. The checks of CheckEntries stay.
        archive_ = zip_open_from_source(src, ZIP_RDONLY, &error);
        if (!archive_) zip_source_free(src);
    }
    if (!archive_) {
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        Fail("not a readable zip package (" + text + ")");
    }
    zip_error_fini(&error);
    try {
        CheckEntries();
    } catch (...) {
        zip_discard(archive_);
        archive_ = nullptr;
        throw;
    }
}

void OfficePackage::CheckEntries() const {
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    if (n < 0) Fail("cannot list the entries of the package");
    count_ = uint64_t(n);
    const uint64_t limit = std::max(kMaxUnpackedSize, uint64_t(data_.size()) * kMaxExpansion);
    uint64_t unpacked = 0;
    std::vector<std::string> names;
    names.reserve(count_);
    for (uint64_t i = 0; i < count_; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive_, i, ZIP_FL_ENC_RAW, &st) != 0) Fail("cannot read entry " + std::to_string(i));
        const std::string& name = names.emplace_back(Name(i));
        if (!IsSafeEntryName(name)) Fail("the entry name '" + name + "' leads outside the package's folder");
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_, i, 0, &opsys, &attributes) != 0)
            Fail("cannot read the attributes of '" + name + "'");
        if (opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixFileTypeMask) == kUnixSymlink)
            Fail("the entry '" + name + "' is a symbolic link");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            Fail("the entry '" + name + "' is encrypted");
        if ((st.valid & ZIP_STAT_SIZE) == 0) Fail("the entry '" + name + "' has no size");
        unpacked += std::min<uint64_t>(st.size, limit + 1);
        if (unpacked > limit) Fail("the package would unpack to more than " + std::to_string(limit) + " bytes");
    }
    // Which of two entries of one name a reader takes is its own choice.
    std::sort(names.begin(), names.end());
    if (const auto twin = std::adjacent_find(names.begin(), names.end()); twin != names.end())
        Fail("two entries have the same name ('" + *twin + "')");
}

std::optional<std::string> OfficePackage::ReadEntry(const std::string& name) const {
    if (!archive_) {
        if (name == firstName_) return first_;
        std::string part;
        switch (ReadPlainPackagePart(data_, name, kMaxPartSize, part)) {
            case PlainPart::Read: return part;
            case PlainPart::Missing: return std::nullopt;
            case PlainPart::NotPlain: OpenLibrary(); break;
        }
    }
    const int64_t index = Find(name);
    if (index < 0) return std::nullopt;
    return Read(uint64_t(index));
}

void OfficePackage::Fail(const std::string& message) const { throw FormatError(message, fileName_); }

std::string OfficePackage::Name(uint64_t index) const {
    const char* name = zip_get_name(Library(), index, ZIP_FL_ENC_RAW);
    if (!name) Fail("cannot read the name of entry " + std::to_string(index));
    return name;
}

int64_t OfficePackage::Find(const std::string& name) const {
    return zip_name_locate(Library(), name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
}

bool OfficePackage::IsStored(uint64_t index) const {
    zip_stat_t st;
    return zip_stat_index(Library(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD) &&
           st.comp_method == ZIP_CM_STORE;
}

std::string OfficePackage::Read(uint64_t index, uint64_t maxSize) const {
    const std::string name = Name(index);
    // A part that says it is larger than allowed fails before anything is
    // inflated; one that says less is still held to the limit as it unpacks.
    zip_stat_t st;
    const bool sized = zip_stat_index(archive_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    if (sized && st.size > maxSize)
        Fail("the entry '" + name + "' unpacks to more than " + std::to_string(maxSize) + " bytes");
    zip_file_t* f = zip_fopen_index(archive_, index, 0);
    if (!f) Fail("cannot open the entry '" + name + "' (" + ZipErrorText(zip_get_error(archive_)) + ")");
    std::string out;
    if (sized) out.reserve(size_t(st.size));
    char buf[65536];
    while (true) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            const std::string text = ZipErrorText(zip_file_get_error(f));
            zip_fclose(f);
            Fail("the entry '" + name + "' is damaged (" + text + ")");
        }
        if (n == 0) break;
        if (uint64_t(n) > maxSize - out.size()) {
            zip_fclose(f);
            Fail("the entry '" + name + "' unpacks to more than " + std::to_string(maxSize) + " bytes");
        }
        out.append(buf, size_t(n));
    }
    const int rc = zip_fclose(f);
    if (rc != 0) Fail("the entry '" + name + "' is damaged (" + ZipErrorText(rc) + ")");
    return out;
}

namespace {

// Copies what describes entry `from` of `src` besides its data onto entry
// `to` of `dst`: attributes, comment and (unless dropped) extra fields.
void CopyEntryDetails(zip_t* src, uint64_t from, zip_t* dst, uint64_t to, bool extraFields,
                      const OfficePackage& package) {
    auto fail = [&](const std::string& what) {
        throw FormatError(
            "cannot copy the " + what + " of '" + package.Name(from) + "' (" + ZipErrorText(zip_get_error(dst)) + ")",
            package.FileName());
    };
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(src, from, 0, &opsys, &attributes) != 0 ||
        zip_file_set_external_attributes(dst, to, 0, opsys, attributes) != 0)
        fail("attributes");
    zip_uint32_t commentLength = 0;
    const char* comment = zip_file_get_comment(src, from, &commentLength, ZIP_FL_ENC_RAW);
    if (comment && commentLength > 0 && zip_file_set_comment(dst, to, comment, zip_uint16_t(commentLength), 0) != 0)
        fail("comment");
    if (!extraFields) return;
    for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
        const zip_int16_t n = zip_file_extra_fields_count(src, from, where);
        for (zip_int16_t k = 0; k < n; ++k) {
            zip_uint16_t id = 0, length = 0;
            const zip_uint8_t* field = zip_file_extra_field_get(src, from, zip_uint16_t(k), &id, &length, where);
            if (!field || zip_file_extra_field_set(dst, to, id, ZIP_EXTRA_FIELD_NEW, field, length, where) != 0)
                fail("extra fields");
        }
    }
}

time_t EntryTime(zip_t* za, uint64_t index, time_t fallback) {
    zip_stat_t st;
    return (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) ? st.mtime : fallback;
}

// Adds `source` as entry `name` of `dst`; frees the source when that fails.
uint64_t AddEntry(zip_t* dst, const std::string& name, zip_source_t* source, const OfficePackage& package) {
    if (!source)
        throw FormatError("cannot take over '" + name + "' (" + ZipErrorText(zip_get_error(dst)) + ")",
                          package.FileName());
    const zip_int64_t index = zip_file_add(dst, name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        throw FormatError("cannot add '" + name + "' (" + ZipErrorText(zip_get_error(dst)) + ")", package.FileName());
    }
    return uint64_t(index);
}

// Adds bytes that live until the archive is closed.
uint64_t AddBytes(zip_t* dst, const std::string& name, const std::string& bytes, zip_int32_t method, time_t mtime,
                  const OfficePackage& package) {
    const uint64_t index = AddEntry(dst, name, zip_source_buffer(dst, bytes.data(), bytes.size(), 0), package);
    if (zip_set_file_compression(dst, index, method, 0) != 0 || zip_file_set_mtime(dst, index, mtime, 0) != 0)
        throw FormatError("cannot describe '" + name + "' (" + ZipErrorText(zip_get_error(dst)) + ")",
                          package.FileName());
    return index;
}

}  // namespace

namespace {

// Which entries of the package the parts replace, and which parts come new.
struct PartPlaces {
    std::vector<const PackagePart*> replacement;  // by entry index
    std::vector<const PackagePart*> newParts;
};

PartPlaces PlacesOfParts(const OfficePackage& package, const std::vector<PackagePart>& parts) {
    PartPlaces places;
    places.replacement.assign(package.Count(), nullptr);
    for (const PackagePart& part : parts) {
        if (!IsSafeEntryName(part.name)) throw std::logic_error("unsafe name for a new part: " + part.name);
        const int64_t index = package.Find(part.name);
        if (index < 0)
            places.newParts.push_back(&part);
        else
            places.replacement[uint64_t(index)] = &part;
    }
    return places;
}

// The order of the new package: the old one, with an OpenDocument "mimetype"
// moved to the front (`mimetype`, when the package has one).
std::vector<uint64_t> EntryOrder(const OfficePackage& package, bool mimetypeFirst, std::optional<uint64_t>& mimetype) {
    std::vector<uint64_t> order;
    order.reserve(package.Count());
    if (mimetypeFirst) {
        const zip_int64_t m = zip_name_locate(package.Archive(), "mimetype", ZIP_FL_ENC_RAW);
        if (m >= 0) {
            mimetype = uint64_t(m);
            order.push_back(*mimetype);
        }
    }
    for (uint64_t i = 0; i < package.Count(); ++i)
        if (!(mimetype && i == *mimetype)) order.push_back(i);
    return order;
}

// A new, empty archive written through `output`.
ArchivePtr StartNewPackage(PackageOutput& output, const std::string& fileName) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_function_create(&PackageOutput::Callback, &output, &error);
    ArchivePtr dst;
    if (out) {
        dst.reset(zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &error));
        if (!dst) zip_source_free(out);
    }
    if (!dst) {
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        throw FormatError("cannot start a new package (" + text + ")", fileName);
    }
    zip_error_fini(&error);
    return dst;
}

// Entry `i` of the package, its compressed data as it is, with its method,
// sizes, CRC, time and details.
void CopyEntry(zip_t* dst, const OfficePackage& package, uint64_t i, const std::string& name, time_t now,
               const std::string& fileName) {
    zip_t* src = package.Archive();
    const uint64_t added = AddEntry(dst, name, zip_source_zip(dst, src, i, 0, 0, 0), package);
    if ((package.IsStored(i) && zip_set_file_compression(dst, added, ZIP_CM_STORE, 0) != 0) ||
        zip_file_set_mtime(dst, added, EntryTime(src, i, now), 0) != 0)
        throw FormatError("cannot describe '" + name + "' (" + ZipErrorText(zip_get_error(dst)) + ")", fileName);
    CopyEntryDetails(src, i, dst, added, true, package);
}

// Closes the new archive, which commits it over the document; what failed
// goes on as the error it was.
void FinishNewPackage(ArchivePtr dst, const PackageOutput& output, const std::string& fileName) {
    if (zip_close(dst.get()) != 0) {
        if (output.Bug()) std::rethrow_exception(output.Bug());
        // What the file system said (the folder that refused, a full disk, a
        // document another program changed) goes on as it is.
        if (output.IoFailure()) std::rethrow_exception(output.IoFailure());
        std::string text = ZipErrorText(zip_get_error(dst.get()));
        if (!output.Detail().empty()) text += ": " + output.Detail();
        throw FormatError("cannot write the new package (" + text + ")", fileName);
    }
    dst.release();  // zip_close freed it
    if (!output.Committed()) throw FormatError("the new package was not written", fileName);
}

}  // namespace

void RewritePackage(const std::string& fileName, const OfficePackage& package, const std::vector<PackagePart>& parts,
                    bool mimetypeFirst, std::time_t partTime, const platform::MappedFile* source) {
    zip_t* src = package.Archive();
    const PartPlaces places = PlacesOfParts(package, parts);
    std::optional<uint64_t> mimetype;
    const std::vector<uint64_t> order = EntryOrder(package, mimetypeFirst, mimetype);
    // A mimetype entry already first and stored is copied like any other.
    const bool remakeMimetype = mimetype && (*mimetype != 0 || !package.IsStored(*mimetype));
    std::string mimetypeData;
    if (remakeMimetype) mimetypeData = package.Read(*mimetype, kMaxMimetypeSize);

    PackageOutput output(fileName, source);
    ArchivePtr dst = StartNewPackage(output, fileName);
    const time_t now = partTime;
    for (const uint64_t i : order) {
        const std::string name = package.Name(i);
        if (const PackagePart* part = places.replacement[i]) {
            const uint64_t added = AddBytes(dst.get(), name, part->data, ZIP_CM_DEFLATE, now, package);
            CopyEntryDetails(src, i, dst.get(), added, true, package);
        } else if (remakeMimetype && i == *mimetype) {
            const uint64_t added =
                AddBytes(dst.get(), name, mimetypeData, ZIP_CM_STORE, EntryTime(src, i, now), package);
            // OpenDocument allows no extra field on the mimetype entry.
            CopyEntryDetails(src, i, dst.get(), added, false, package);
        } else {
            CopyEntry(dst.get(), package, i, name, now, fileName);
        }
    }
    for (const PackagePart* part : places.newParts)
        AddBytes(dst.get(), part->name, part->data, ZIP_CM_DEFLATE, now, package);
    int commentLength = 0;
    const char* comment = zip_get_archive_comment(src, &commentLength, ZIP_FL_ENC_RAW);
    if (comment && commentLength > 0 && zip_set_archive_comment(dst.get(), comment, zip_uint16_t(commentLength)) != 0)
        throw FormatError("cannot copy the package comment", fileName);
    FinishNewPackage(std::move(dst), output, fileName);
}

}  // namespace formats
