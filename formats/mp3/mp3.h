#pragma once
// The ID3 version 1 block at the end of an MP3 file: TMP3Info reads, changes,
// saves and removes it; ReadMp3Info and WriteMp3Info connect it to Info.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/info.h"
#include "platform/file_outcome.h"

namespace formats {

// Error texts of the MP3 module.
extern const char* const rswrongfilefor;   // "Wrong file format or no ID3 Tag."
extern const char* const rsfiledoesntex;   // "File doesn`t exist."
extern const char* const rsfileisalread;   // "File is already untagged!"
extern const char* const rscantwriteid3;   // "Cannot write ID3 tag information."
extern const char* const rsfiledoesntex2;  // "File doesn`t exist or is not valid."

inline constexpr int kId3BlockSize = 128;
inline constexpr uint8_t kGenreOther = 12;
inline constexpr uint8_t kNoGenre = 255;  // the genre byte of a block without a genre

// The genre names, index = genre number.
const std::vector<std::string>& Mp3GenreNames();

// What became of TMP3Info::Save when it threw nothing.
enum class Mp3SaveResult {
    Saved,
    NoFile,    // the file is gone, or its last read failed (rsfiledoesntex2)
    ReadOnly,  // the file stayed read-only (rscantwriteid3)
};

class TMP3Info {
public:
    using NotifyEvent = std::function<void(TMP3Info&)>;

    TMP3Info();

    const std::string& Filename() const { return filename_; }
    // Stores the name and reads the block at once (also for the same name).
    // A file that another program changes while it is read throws
    // platform::FileChangedError; other failures of the read are kept quiet.
    void SetFilename(const std::string& name);

    // Texts are UTF-8. The setters keep what fits into the field's bytes,
    // cut at a character boundary.
    const std::string& Artist() const { return artist_; }
    const std::string& Title() const { return title_; }
    const std::string& Album() const { return album_; }
    const std::string& Year() const { return year_; }
    const std::string& Comment() const { return comment_; }
    void SetArtist(const std::string& v);
    void SetTitle(const std::string& v);
    void SetAlbum(const std::string& v);
    void SetYear(const std::string& v);
    void SetComment(const std::string& v);

    const std::string& Genre() const { return genre_; }
    uint8_t GenreID() const { return genreId_; }
    void SetGenreID(uint8_t id);
    // Track number of an ID3 v1.1 block; 0 for none.
    uint8_t Track() const { return track_; }

    bool Valid() const { return valid_; }
    bool Saved() const { return saved_; }
    const std::string& Error() const { return error_; }
    // The file as it was when its block was last read; unknown when it was
    // not read. Save replaces only that very file, unchanged.
    const platform::FileIdentity& ReadFrom() const { return readFrom_; }

    // Writes the block: over the old one when the file has one, else appended.
    // The file is replaced as a whole. Returns what became of it (Error()
    // holds the text of a failure). An I/O failure throws platform::IoError,
    // a file that another program changed since it was read
    // platform::FileChangedError.
    Mp3SaveResult Save();
    // Cuts the block off the file.
    void RemoveID3();

    NotifyEvent onChangeFile, onChange, onError;

private:
    // A text field of the block: where it lies and which member holds it.
    // One table serves reading, the setters and writing alike.
    struct TextField {
        size_t at;
        size_t width;
        std::string TMP3Info::*value;
    };
    static const TextField kTextFields[5];

    void ReadTag();
    void SetError(const char* text);
    // The bytes the field holds: the comment gives two to a track number.
    size_t WidthOf(const TextField& field) const;
    void SetText(std::string TMP3Info::*value, const std::string& text);

    std::string filename_;
    std::string artist_, title_, album_, year_, comment_, genre_;
    uint8_t genreId_ = kGenreOther;
    // The genre byte as read when it names no genre of the list (255 is "no
    // genre"): GenreID shows it as 12, and a save writes it back as it was
    // until the genre is set, so that writing a tag does not make "Other" of it.
    std::optional<uint8_t> unlistedGenre_;
    uint8_t track_ = 0;
    bool valid_ = false;
    bool saved_ = false;
    // The last read of an existing file failed: the block was not read, so a
    // save could overwrite bytes that are not a block.
    bool readFailed_ = false;
    platform::FileIdentity readFrom_;
    std::string error_;
    std::string tagId_;
};

void ReadMp3Info(Info& info, const std::string& FileName);
// Writes the comment (the tags), title, artist, album and year of `info`
// into the file's block, empty ones as empty: `info` is what ReadMp3Info read,
// changed by the caller. Done when the block was
// saved; otherwise the file is unchanged and the outcome says why.
platform::FileOutcome WriteMp3Info(const std::string& FileName, const Info& info);

}  // namespace formats
