/*
 * Reads and writes the ID3 v1 block at the end of an MP3 file through TMP3Info, and maps it to and
 * from the Info record the rest of the program uses. SetFilename reads the block into the text
 * fields, the track and the genre. The setters fit new text into each field's width and fire
 * onChange. Save rebuilds the whole block and writes a new file holding the bytes before the old
 * block plus the new one. The file identity captured when the block is read travels with the
 * object and with Info, so a write is tied to the file as it was read. ReadMp3Info puts the
 * comment into Keywords, and WriteMp3Info writes Keywords back, failing rather than cutting tags
 * short.
 */
#include "formats/mp3/mp3.h"

#include <array>
#include <cstring>

#include "formats/outcome_of_exception.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/text_codec.h"

namespace formats {

using platform::CheckFileInPlace;
using platform::FileFailure;
using platform::FileOutcome;

// The messages SetError stores and reports through onError; WriteMp3Info passes the message of a
// failed save on in its outcome.
const char* const rswrongfilefor = "Wrong file format or no ID3 Tag.";
const char* const rsfiledoesntex = "File doesn`t exist.";
const char* const rsfileisalread = "File is already untagged!";
const char* const rscantwriteid3 = "Cannot write ID3 tag information.";
const char* const rsfiledoesntex2 = "File doesn`t exist or is not valid.";

// Genre names indexed by the genre byte of the block. A byte at or past the table's size counts as
// unlisted in ReadTag and SetGenreID. The function-local static is built once, on the first call.
const std::vector<std::string>& Mp3GenreNames() {
    static const std::vector<std::string> names = {"Blues",
                                                   "Classic Rock",
                                                   "Country",
                                                   "Dance",
                                                   "Disco",
                                                   "Funk",
                                                   "Grunge",
                                                   "Hip-Hop",
                                                   "Jazz",
                                                   "Metal",
                                                   "New Age",
                                                   "Oldies",
                                                   "Other",
                                                   "Pop",
                                                   "R&B",
                                                   "Rap",
                                                   "Reggae",
                                                   "Rock",
                                                   "Techno",
                                                   "Industrial",
                                                   "Alternative",
                                                   "Ska",
                                                   "Death Metal",
                                                   "Pranks",
                                                   "Soundtrack",
                                                   "Euro-Techno",
                                                   "Ambient",
                                                   "Trip-Hop",
                                                   "Vocal",
                                                   "Jazz+Funk",
                                                   "Fusion",
                                                   "Trance",
                                                   "Classical",
                                                   "Instrumental",
                                                   "Acid",
                                                   "House",
                                                   "Game",
                                                   "Sound Clip",
                                                   "Gospel",
                                                   "Noise",
                                                   "AlternRock",
                                                   "Bass",
                                                   "Soul",
                                                   "Punk",
                                                   "Space",
                                                   "Meditative",
                                                   "Instrumental Pop",
                                                   "Instrumental Rock",
                                                   "Ethnic",
                                                   "Gothic",
                                                   "Darkwave",
                                                   "Techno-Industrial",
                                                   "Electronic",
                                                   "Pop-Folk",
                                                   "Eurodance",
                                                   "Dream",
                                                   "Southern Rock",
                                                   "Comedy",
                                                   "Cult",
                                                   "Gangsta",
                                                   "Top 40",
                                                   "Christian Rap",
                                                   "Pop/Funk",
                                                   "Jungle",
                                                   "Native American",
                                                   "Cabaret",
                                                   "New Wave",
                                                   "Psychedelic",
                                                   "Rave",
                                                   "Showtunes",
                                                   "Trailer",
                                                   "Lo-Fi",
                                                   "Tribal",
                                                   "Acid Punk",
                                                   "Acid Jazz",
                                                   "Polka",
                                                   "Retro",
                                                   "Musical",
                                                   "Rock & Roll",
                                                   "Hard Rock",
                                                   "Folk",
                                                   "Folk/Rock",
                                                   "National Folk",
                                                   "Swing",
                                                   "Bebob",
                                                   "Latin",
                                                   "Revival",
                                                   "Celtic",
                                                   "Bluegrass",
                                                   "Avantgarde",
                                                   "Gothic Rock",
                                                   "Progressive Rock",
                                                   "Psychedelic Rock",
                                                   "Symphonic Rock",
                                                   "Slow Rock",
                                                   "Big Band",
                                                   "Chorus",
                                                   "Easy Listening",
                                                   "Acoustic",
                                                   "Humour",
                                                   "Speech",
                                                   "Chanson",
                                                   "Opera",
                                                   "Chamber Music",
                                                   "Sonata",
                                                   "Symphony",
                                                   "Booty Bass",
                                                   "Primus",
                                                   "Porn Groove",
                                                   "Satire",
                                                   "Slow Jam",
                                                   "Club",
                                                   "Tango",
                                                   "Samba",
                                                   "Folklore"};
    return names;
}

namespace {

// ID3v1 text is ISO-8859-1 for other readers. Bytes that are valid UTF-8 were
// written by earlier versions of this program and are taken as they stand.
std::string DecodeField(const uint8_t* p, size_t width) {
    // The field ends at its first zero byte or at its width, and trailing spaces are dropped, so a
    // zero-padded field and a space-padded one decode alike: "Rock" followed by zeros or by spaces
    // both give "Rock".
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    while (n > 0 && p[n - 1] == ' ') --n;
    const std::string raw(reinterpret_cast<const char*>(p), n);
    // A run that is not valid UTF-8, such as a lone byte 0xE9, is widened from Latin-1 into its
    // two-byte UTF-8 form.
    return platform::IsValidUtf8(raw) ? raw : platform::Latin1ToUtf8(raw);
}

// The bytes a text is stored as: ISO-8859-1 when every character fits,
// otherwise UTF-8.
std::string EncodeField(const std::string& text) {
    // Utf8ToLatin1 yields nothing when some character lies outside Latin-1; the text is then
    // stored as its UTF-8 bytes.
    if (auto latin1 = platform::Utf8ToLatin1(text)) return *latin1;
    return text;
}

// The longest beginning of `text` whose stored bytes fit into `width`,
// never ending inside a character.
std::string FitField(const std::string& text, size_t width) {
    // Cuts by characters first: a head of `width` characters fits when each character converts to
    // a single Latin-1 byte.
    const std::u32string cps = platform::DecodeUtf8(text);
    const std::string head = platform::EncodeUtf8(cps.substr(0, std::min(cps.size(), width)));
    if (platform::Utf8ToLatin1(head)) return head;
    // Otherwise the stored bytes are UTF-8, so the cut is made by bytes instead; for example,
    // thirty two-byte characters in a 30-byte field are cut to fifteen.
    return std::string(platform::Utf8Prefix(text, width));
}

void PutField(std::array<uint8_t, kId3BlockSize>& block, size_t at, size_t width, const std::string& text) {
    const std::string bytes = EncodeField(text);
    // The block starts zero-filled, so a shorter text leaves zero padding behind it; at most
    // `width` bytes are copied whatever the encoding yields.
    std::memcpy(block.data() + at, bytes.data(), std::min(bytes.size(), width));
}

// The bytes of the block after its text fields. ID3 v1.1 takes the last two
// bytes of the comment for a zero byte and the track number.
constexpr size_t kTrackMarkerAt = 125;
constexpr size_t kTrackAt = 126;
constexpr size_t kGenreAt = 127;
// The comment's width when a track number takes the last two of its 30 bytes.
constexpr size_t kCommentWidthWithTrack = 28;

}  // namespace

// Offset and width of each text field, after the three bytes of "TAG": title 3 to 32, artist 33 to
// 62, album 63 to 92, year 93 to 96, comment 97 to 126. The comment's last two bytes are
// kTrackMarkerAt and kTrackAt, which is why WidthOf narrows it when a track is set.
const TMP3Info::TextField TMP3Info::kTextFields[5] = {
    {3, 30, &TMP3Info::title_}, {33, 30, &TMP3Info::artist_},  {63, 30, &TMP3Info::album_},
    {93, 4, &TMP3Info::year_},  {97, 30, &TMP3Info::comment_},
};

TMP3Info::TMP3Info() = default;

// Reading, fitting and writing all use this width, so a comment in a block with a track number
// never reaches bytes 125 and 126.
size_t TMP3Info::WidthOf(const TextField& field) const {
    return field.value == &TMP3Info::comment_ && track_ ? kCommentWidthWithTrack : field.width;
}

// The width is found by member pointer, so the comment is cut at 28 bytes when a track is set and
// at 30 otherwise. onChange fires even when the fitted text equals the old one.
void TMP3Info::SetText(std::string TMP3Info::*value, const std::string& text) {
    for (const TextField& field : kTextFields)
        if (field.value == value) this->*value = FitField(text, WidthOf(field));
    if (onChange) onChange(*this);
}

void TMP3Info::SetError(const char* text) {
    // The message is stored before onError runs, so a handler sees it.
    error_ = text;
    if (onError) onError(*this);
}

void TMP3Info::SetFilename(const std::string& name) {
    filename_ = name;
    // Naming a file reads its block at once; a FileChangedError from the read reaches the caller.
    ReadTag();
}

void TMP3Info::ReadTag() {
    // Every read starts as unsaved, valid and successful, with no known identity; the branches
    // below lower these flags.
    saved_ = false;
    valid_ = true;
    readFailed_ = false;
    readFrom_ = {};
    std::vector<uint8_t> block;
    try {
        // The read also records the identity of the file it read in readFrom_, which Save later
        // ties its write to.
        block = platform::ReadFileTail(filename_, kId3BlockSize, &readFrom_);
    } catch (const platform::FileChangedError&) {
        // Not a file without a block: one that another program is changing.
        readFailed_ = true;
        // readFailed_ is set before rethrowing, so an object kept after the exception still
        // refuses to Save.
        throw;
    } catch (const platform::IoError&) {
        // No such file (or no regular one): the record is no MP3 file's.
        if (!platform::FileExists(filename_)) {
            valid_ = false;
            SetError(rsfiledoesntex);
            return;
        }
        // A file too short for a block, or one that cannot be read: the
        // fields keep their values and no event fires; the failed read keeps
        // a later Save from overwriting bytes that were never read.
        readFailed_ = true;
        return;
    }
    // A file shorter than a block has already left through the IoError branch, so the three bytes
    // exist.
    tagId_.assign(reinterpret_cast<const char*>(block.data()), 3);
    if (tagId_ != "TAG") {
        // With valid_ false, Save appends a new block instead of overwriting the file's last
        // bytes. The fields are blanked so that block carries no values from an earlier file.
        valid_ = false;
        title_.clear();
        artist_.clear();
        album_.clear();
        comment_.clear();
        year_.clear();
        track_ = 0;
        genreId_ = kGenreOther;
        // A file without a block has no genre: a block written into it says
        // so (255) until a genre is set, instead of claiming "Other".
        unlistedGenre_ = kNoGenre;
        SetError(rswrongfilefor);
        return;
    }
    // ID3 v1.1: a zero byte before the last comment byte marks a track number.
    track_ = block[kTrackMarkerAt] == 0 ? block[kTrackAt] : 0;
    // The fields are decoded after the track is set, because WidthOf depends on track_.
    for (const TextField& field : kTextFields) this->*field.value = DecodeField(&block[field.at], WidthOf(field));
    // A genre byte past the table, such as 255, shows as Other but is kept in unlistedGenre_, so
    // Save writes the original byte back.
    const bool listed = block[kGenreAt] < Mp3GenreNames().size();
    genreId_ = listed ? block[kGenreAt] : kGenreOther;
    unlistedGenre_ = listed ? std::nullopt : std::optional<uint8_t>(block[kGenreAt]);
    genre_ = Mp3GenreNames()[genreId_];
    // onChangeFile fires only when a block was read.
    if (onChangeFile) onChangeFile(*this);
}

void TMP3Info::SetArtist(const std::string& v) { SetText(&TMP3Info::artist_, v); }
void TMP3Info::SetTitle(const std::string& v) { SetText(&TMP3Info::title_, v); }
void TMP3Info::SetAlbum(const std::string& v) { SetText(&TMP3Info::album_, v); }
void TMP3Info::SetYear(const std::string& v) { SetText(&TMP3Info::year_, v); }
void TMP3Info::SetComment(const std::string& v) { SetText(&TMP3Info::comment_, v); }

void TMP3Info::SetGenreID(uint8_t id) {
    // An id past the table falls back to Other, and any remembered unlisted byte is dropped, so
    // the chosen genre is what Save writes.
    genreId_ = id < Mp3GenreNames().size() ? id : kGenreOther;
    unlistedGenre_.reset();
    genre_ = Mp3GenreNames()[genreId_];
    if (onChange) onChange(*this);
}

Mp3SaveResult TMP3Info::Save() {
    // saved_ is set first and cleared on each early failure. A failed read or a missing file ends
    // in NoFile without touching the file.
    saved_ = true;
    if (!platform::FileExists(filename_) || readFailed_) {
        valid_ = false;
        saved_ = false;
        SetError(rsfiledoesntex2);
        return Mp3SaveResult::NoFile;
    }
    // The block is built from scratch, so padding and empty fields are zero bytes.
    std::array<uint8_t, kId3BlockSize> block{};
    std::memcpy(block.data(), "TAG", 3);
    for (const TextField& field : kTextFields) PutField(block, field.at, WidthOf(field), this->*field.value);
    // Without a track number, bytes 125 and 126 hold comment text or zeros.
    if (track_) {
        block[kTrackMarkerAt] = 0;
        block[kTrackAt] = track_;
    }
    block[kGenreAt] = unlistedGenre_.value_or(genreId_);

    // A failure to clear the read-only attribute is ignored here; the check below reports ReadOnly
    // when the attribute is still set.
    try {
        if (platform::IsReadOnly(filename_)) platform::SetReadOnly(filename_, false);
    } catch (const platform::IoError&) {}
    if (platform::IsReadOnly(filename_)) {
        saved_ = false;
        SetError(rscantwriteid3);
        return Mp3SaveResult::ReadOnly;
    }

    const int64_t size = platform::FileSizeOf(filename_);
    // A negative size means the size could not be read.
    if (size < 0) throw platform::IoError("cannot read", filename_);
    uint64_t keep = uint64_t(size);
    if (valid_) {
        // Overwrite only what was read as a block: check it is still there.
        if (size < kId3BlockSize) throw platform::IoError("the tag block has vanished from", filename_);
        const auto tail = platform::ReadFileRange(filename_, uint64_t(size - kId3BlockSize), 3);
        if (std::memcmp(tail.data(), "TAG", 3) != 0)
            throw platform::IoError("the tag block has vanished from", filename_);
        // A file of N bytes keeps its first N minus kId3BlockSize bytes and the new block takes
        // the old one's place; with valid_ false all N bytes are kept and the block is appended.
        keep -= kId3BlockSize;
    }
    platform::AtomicFileWriter out(filename_);
    // The write is tied to the identity ReadTag recorded; when that identity is unknown, no such
    // tie is made.
    if (readFrom_.known()) out.replaceOnlyUnchanged(readFrom_);
    // The kept prefix is copied from the file being replaced, so everything before the block
    // passes through byte for byte.
    out.copyFrom(filename_, 0, keep);
    out.write(std::span<const uint8_t>(block.data(), block.size()));
    out.commit();
    // The file now ends in a block and has a new identity; recording it lets a later Save or
    // RemoveID3 on the same object pass the identity check.
    valid_ = true;
    readFrom_ = platform::IdentityOf(filename_);
    return Mp3SaveResult::Saved;
}

// Removes the block by writing a new file that holds only the bytes before it. A missing file, a
// file without a block, a failed read or a file that stays read-only ends with a message and no
// write.
void TMP3Info::RemoveID3() {
    if (!platform::FileExists(filename_)) {
        SetError(rsfiledoesntex);
        return;
    }
    if (!valid_ || readFailed_) {
        SetError(rsfileisalread);
        return;
    }
    try {
        if (platform::IsReadOnly(filename_)) platform::SetReadOnly(filename_, false);
    } catch (const platform::IoError&) {}
    if (platform::IsReadOnly(filename_)) {
        SetError(rscantwriteid3);
        return;
    }
    const int64_t size = platform::FileSizeOf(filename_);
    if (size < kId3BlockSize) throw platform::IoError("the tag block has vanished from", filename_);
    platform::AtomicFileWriter out(filename_);
    if (readFrom_.known()) out.replaceOnlyUnchanged(readFrom_);
    out.copyFrom(filename_, 0, uint64_t(size - kId3BlockSize));
    out.commit();
    // The file no longer has a block, so a later Save appends one; the new identity is recorded
    // for the next write.
    valid_ = false;
    readFrom_ = platform::IdentityOf(filename_);
}

void ReadMp3Info(Info& info, const std::string& FileName) {
    // Clearing first keeps fields of an earlier document from surviving. A file without a block
    // leaves every field empty.
    ClearInfo(info);
    info.FileType = ftMp3;
    TMP3Info mp3;
    mp3.SetFilename(FileName);
    info.ReadFrom = mp3.ReadFrom();
    // The ID3 comment carries the document's tags, so it fills Keywords, not Comments.
    info.Keywords = mp3.Comment();
    info.Album = mp3.Album();
    info.Artist = mp3.Artist();
    info.Year = mp3.Year();
    info.Title = mp3.Title();
}

FileOutcome WriteMp3Info(const std::string& FileName, const Info& info) {
    // A read-only file is no failure yet: Save clears the attribute first.
    if (FileOutcome state = CheckFileInPlace(FileName); !state) return state;
    return CatchWriteFailures(FileName, [&] {
        TMP3Info mp3;
        mp3.SetFilename(FileName);
        // A fresh read of the file; an identity that differs from the one recorded in `info` means
        // the file changed since the caller read it, and nothing is written.
        if (info.ReadFrom.known() && mp3.ReadFrom() != info.ReadFrom)
            return FileOutcome::Failed(FileFailure::Changed, FileName);
        // Every field as given, an empty one as empty: the record was read
        // from the file, so a field the caller left alone keeps its value, and
        // one it emptied (the last tag removed, a title blanked) is emptied.
        mp3.SetComment(info.Keywords);
        // Tags cut short would be other tags: a tag text longer than the
        // comment holds is not written.
        if (mp3.Comment() != info.Keywords) return FileOutcome::Failed(FileFailure::TooLarge, FileName);
        // The other fields are cut to their widths without failing; only the tag text must fit
        // whole.
        mp3.SetTitle(info.Title);
        mp3.SetYear(info.Year);
        mp3.SetArtist(info.Artist);
        mp3.SetAlbum(info.Album);
        // Save rebuilds the block from every field, so fields set here replace all that was read,
        // the genre and track excepted.
        switch (mp3.Save()) {
            case Mp3SaveResult::Saved: return FileOutcome::Done(FileName);
            case Mp3SaveResult::ReadOnly: return FileOutcome::Failed(FileFailure::ReadOnly, FileName, mp3.Error());
            case Mp3SaveResult::NoFile: break;
        }
        // The file went away, or its last bytes could not be read as a block.
        if (FileOutcome state = CheckFileInPlace(FileName); !state) return state;
        // A NoFile result with the file still in place means its last bytes could not be read,
        // reported as Damaged with the saved message.
        return FileOutcome::Failed(FileFailure::Damaged, FileName, mp3.Error());
    });
}

}  // namespace formats
