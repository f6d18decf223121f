#pragma once
// The tags of a JPEG picture for the organizer: the whole tag text, after two
// blanks, is the text of the picture's EXIF UserComment. Everything else in
// the picture is kept as it was.

#include <string>

#include "formats/info.h"
#include "platform/file_outcome.h"

namespace imagemeta {

// Resets `info`, sets FileType 3 and Keywords from the UserComment (blanks
// and control characters at both ends removed). Load errors pass through; a
// file that begins like a JPEG but ends before its image data is one.
void ReadJpgInfo(formats::Info& info, const std::string& FileName);

// Stores "  " + Keywords as the UserComment and saves the picture. Done when
// the picture was saved; otherwise it is unchanged and the outcome says why:
// read-only, missing, a folder, not a picture that can be loaded or EXIF
// data that cannot be written back whole (Damaged),
// a TIFF picture (NotSupported), more than a segment holds (TooLarge), changed
// by another program since it was read as `readFrom` (Changed), or the save
// failed.
platform::FileOutcome WriteJpgKeywords(const std::string& FileName, const std::string& Keywords,
                                       const platform::FileIdentity& readFrom = {});

}  // namespace imagemeta
