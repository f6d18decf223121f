/*
 * Builds the table of EXIF tag definitions that readers and the container look tags up in. Each
 * row of kRows gives a directory and tag number, a name, a type, a count, a description, an
 * optional lookup list and format, a tag class and a flag. BuildTable turns the rows, in order,
 * into a TTagDefList, calling the adder that matches each row's type. ExifTagDefs builds that list
 * once, on first use, and the Find functions answer from it. TExifReader::FindTagDef and
 * IsDirectoryPointer read it through FindExifTagDef, so a row's class decides which entries the
 * reader follows as sub-directories.
 */
#include "imagemeta/exif/exif_tag_table.h"

#include "imagemeta/exif/exif_tags.h"
#include "imagemeta/tags/tag.h"

namespace imagemeta {

namespace {

// Lookup lists: value, colon, text; entries joined by commas.
const char* const lkSubfileType =
    "0:Full-resolution image,1:Reduced-resolution image,2:Single page of multi-page image,"
    "3:Single page of multi-page reduced-resolution image,4:Transparency mask,"
    "5:Transparency mask of reduced-resolution image,6:Transparency mask of multi-page image,"
    "7:Transparency mask of reduced-resolution multi-page image";
// Used by the Compression rows of IFD0, IFD1 and Exif. The entries 7 and 99 share the text JPEG,
// so the text alone does not tell them apart; values not listed have no entry.
const char* const lkCompression =
    "1:Uncompressed,2:CCITT 1D,3:T4/Group 3 Fax,4:T6/Group 4 Fax,5:LZW,6:JPEG (old-style),7:JPEG,"
    "8:Adobe Deflate,9:JBIG B&W,10:JBIG Color,99:JPEG,262:Kodak 262,32766:Next,32767:Sony ARW Compressed,"
    "32769:Packed RAW,32770:Samsung SRW Compressed,32771:CCIRLEW,32772:Samsung SRW Compressed 2,"
    "32773:PackBits,32809:Thunderscan,32867:Kodak KDC Compressed,32895:IT8CTPAD,32896:IT8LW,32897:IT8MP,"
    "32898:IT8BL,32908:PixarFilm,32909:PixarLog,32946:Deflate,32947:DCS,34661:JBIG,34676:SGILog,"
    "34677:SGILog24,34712:JPEG 2000,34713:Nikon NEF Compressed,34715:JBIG2 TIFF FX,"
    "34718:Microsoft Document Imaging (MDI) Binary Level Codec,"
    "34719:Microsoft Document Imaging (MDI) Progressive Transform Codec,"
    "34720:Microsoft Document Imaging (MDI) Vector,34892:Lossy JPEG,65000:Kodak DCR Compressed,"
    "65535:Pentax PEF Compressed";
// Used only by PhotometricInterpretation in IFD0; 34892 here is Linear Raw while the same number
// in lkCompression is Lossy JPEG, each list standing on its own.
const char* const lkPhotometric =
    "0:White is zero,1:Black is zero,2:RGB,3:RGB palette,4:Transparency mask,5:CMYK,6:YCbCr,8:CIELab,"
    "9:ICCLab,10:ITULab,32803:Color filter array,32844:Pixar LogL,32845:Pixar LogLuv,34892:Linear Raw";
// Three entries from 1; a Thresholding of 0 has no text.
const char* const lkThresholding = "1:No dithering or halftoning,2:Ordered dither or halftone,3:Randomized dither";
// For IFD0's FillOrder, a ttShort row with a count of 1.
const char* const lkFillOrder = "1:Normal,2:Reversed";
// Shared by the Orientation rows of IFD0, IFD1 and Exif; example: a value of 6 has the entry
// 6:Rotate 90 CW, while 0 or 9 have none.
const char* const lkOrientation =
    "1:Horizontal (normal),2:Mirror horizontal,3:Rotate 180,4:Mirror vertical,"
    "5:Mirror horizontal and rotate 270 CW,6:Rotate 90 CW,7:Mirror horizontal and rotate 90 CW,8:Rotate 270 CW";
// Used by PlanarConfiguration in IFD0 only.
const char* const lkPlanarConfig = "1:Chunky,2:Planar";
// Shared by ResolutionUnit in IFD0 and Exif and ThumbnailResolutionUnit in IFD1;
// lkFocalPlaneResolutionUnit repeats these three entries and adds 4 and 5.
const char* const lkResolutionUnit = "1:None,2:inches,3:cm";
// For IFD0's Predictor, ttShort.
const char* const lkPredictor = "1:None,2:Horizontal differencing";
// Serves InkSet, a ttLong row, although the list has only the values 1 and 2.
const char* const lkInkSet = "1:CMYK,2:Not CMYK";
// Used by YCbCrPositioning in both IFD0 and IFD1.
const char* const lkYCbCrPositioning = "1:Centered,2:Co-sited";
// Values 0 to 9 without gaps, for Exif's ExposureProgram.
const char* const lkExposureProgram =
    "0:Not defined,1:Manual,2:Program AE,3:Aperture-priority AE,4:Shutter speed priority AE,"
    "5:Creative (slow speed),6:Action (high speed),7:Portrait,8:Landscape,9:Bulb";
// Entries 4 to 7 name combinations of the kinds 1 to 3 in words; the list serves Exif's
// SensitivityType.
const char* const lkSensitivityType =
    "0:Unknown,1:Standard Output Sensitivity,2:Recommended exposure index,3:ISO speed,"
    "4:Standard output sensitivity and recommended exposure index,5:Standard output sensitivity and ISO Speed,"
    "6:Recommended exposure index and ISO speed,"
    "7:Standard output sensitivity, recommended exposure index and ISO speed";
// Runs 0 to 6 and then 255:Other, so 7 to 254 have no text.
const char* const lkMeteringMode =
    "0:Unknown,1:Average,2:Center-weighted average,3:Spot,4:Multi-spot,5:Multi-segment,6:Partial,255:Other";
// Values 5 to 8 are absent and 255 closes the list; 17 to 24 name standard illuminants.
const char* const lkLightSource =
    "0:Unknown,1:Daylight,2:Fluorescent,3:Tungsten (incandescent),4:Flash,9:Fine weather,10:Cloudy,11:Shade,"
    "12:Daylight fluorescent,13:Day white fluorescent,14:Cool white fluorescent,15:White fluorescent,"
    "16:Warm white fluorescent,17:Standard light A,18:Standard light B,19:Standard light C,20:D55,21:D65,"
    "22:D74,23:D50,24:ISO Studio tungsten,255:Other";
// Values are sparse and only those listed have text; example: 25 has the entry Auto; fired.
// Semicolons inside an entry's text are part of it, as only commas join entries.
const char* const lkFlash =
    "0:No flash,1:Fired,5:Fired; return not detected,7:Fired; return detected,8:On; did not fire,9:On; fired,"
    "13:On; return not detected,15:On; return detected,16:Off; did not fire,"
    "20:Off; did not fire, return not detected,24:Auto; did not fire,25:Auto; fired,"
    "29:Auto; fired; return not detected,31:Auto; fired; return detected,32:No flash function,"
    "48:Off, no flash function,65:Fired; red-eye reduction,69:Fired; red-eye reduction; return not detected,"
    "71:Fired; red-eye reduction; return detected,73:On; red-eye reduction,"
    "77:On; red-eye reduction, return not detected,79:On, red-eye reduction, return detected,"
    "80:Off; red-eye reduction,88:Auto; did not fire; red-eye reduction,89:Auto; fired; red-eye reduction,"
    "93:Auto; fired; red-eye reduction; return not detected,95:Auto; fired; red-eye reduction, return detected";
// Mixes 0 to 2 with 65533 to 65535; its row, Exif's ColorSpace, is ttShort, whose 16 bits hold all
// of them.
const char* const lkColorSpace = "0:sBW,1:sRGB,2:Adobe RGB,65533:Wide Gamut RGB,65534:ICC Profile,65535:Uncalibrated";
// Used by FocalPlaneResolutionUnit, extending the three entries of lkResolutionUnit with 4:mm and
// 5:um.
const char* const lkFocalPlaneResolutionUnit = "1:None,2:inches,3:cm,4:mm,5:um";
// Starts at 1 and skips 6.
const char* const lkSensingMethod =
    "1:Not defined,2:One-chip color area,3:Two-chip color area,4:Three-chip color area,"
    "5:Color sequential area,7:Trilinear,8:Color sequential linear";
// Its row, FileSource, is ttUndefined, so this lookup goes with a binary value rather than a
// numeric type.
const char* const lkFileSource = "0:Unknown,1:Film scanner,2:Reflection print scanner,3:Digital camera";
// Like lkFileSource, serves a ttUndefined row, SceneType.
const char* const lkSceneType = "0:Unknown,1:Directly photographed";
// Two entries, for Exif's CustomRendered.
const char* const lkCustomRendered = "0:Normal,1:Custom";
// For Exif's ExposureMode; 2 is bracketing.
const char* const lkExposureMode = "0:Auto,1:Manual,2:Auto bracket";
// For Exif's WhiteBalance, a ttShort row.
const char* const lkWhiteBalance = "0:Auto,1:Manual";
// Four entries, 0 to 3, for SceneCaptureType.
const char* const lkSceneCaptureType = "0:Standard,1:Landscape,2:Portrait,3:Night";
// For GainControl; up and down pair with low and high.
const char* const lkGainControl = "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down";
// Serves both the Contrast and the Saturation rows, so a Saturation of 1 also shows as Low.
const char* const lkContrast = "0:Normal,1:Low,2:High";
// For Sharpness; same shape as lkContrast with other texts.
const char* const lkSharpness = "0:Normal,1:Soft,2:Hard";
// For SubjectDistanceRange, a ttShort row.
const char* const lkSubjectDistanceRange = "0:Unknown,1:Macro,2:Close,3:Distant";
// Keys are letters: the rows that use it, GPSLatitudeRef and GPSDestLatitudeRef, are ttAscii with
// a count of 2.
const char* const lkLatitudeRef = "N:North,S:South";
// Letter keys again, for GPSLongitudeRef and GPSDestLongitudeRef.
const char* const lkLongitudeRef = "E:East,W:West";
// Serves GPSAltitudeRef, a ttByte row, so the keys are numbers here.
const char* const lkAltitudeRef = "0: Above sea level,1:Below sea level";
// Its keys look numeric, but its row, GPSMeasureMode, is ttAscii with a count of 2, like the
// letter-keyed lists.
const char* const lkMeasureMode = "2:2-Dimensional Measurement,3:3-Dimensional Measurement";
// For GPSSpeedRef, a ttAscii row with letter keys.
const char* const lkSpeedRef = "K:km/h,M:mph,N:knots";
// Shared by GPSTrackRef, GPSImageDirectionRef and GPSDestBearingRef.
const char* const lkDirectionRef = "M:Magnetic north,T:True north";
// Used by GPSDestDistanceRef only.
const char* const lkDistanceRef = "K:Kilometers,M:Miles,N:Nautical miles";
// For GPSDifferential, a ttShort row.
const char* const lkGpsDifferential = "0:No correction,1:Differential corrected";

// Shared by ApertureValue and MaxApertureValue, both of class TApertureTag; FocalLength uses the
// same placeholder followed by " mm".
const char* const fmtAperture = "F/%2:.1f";
// Three indexed placeholders, %0 to %2, set against the count of 3 in each of the four GPS
// position rows that use it; the first two ask for no decimals, the last for three.
const char* const fmtGpsPosition = "%0:.0f\xC2\xB0 %1:.0f' %2:.3f\"";
// Appears as the count of four ttUndefined rows, all flagged: PrintIM, PanasonicTitle,
// PanasonicTitle2 and Padding.
constexpr uint16_t kAny = 65535;

// One table row, read only by BuildTable; rows are aggregate-initialized in field order, so a new
// field must go where every row supplies it.
struct Row {
    // Combined with tag by MakeTagID into the identifier; one tag number can stand in several
    // directories, e.g. 0x0112 Orientation in IFD0, IFD1 and Exif.
    uint16_t dir;
    // Some numbers repeat within one directory: 0x0101 as ImageHeight and ImageLength in IFD0 (and
    // as the thumbnail pair in IFD1), 0x83BB as IPTC/NAA and IPTC.
    uint16_t tag;
    // Names repeat across directories (Make, Software, DateTime), and ImageNumber,
    // SecurityClassification and ImageHistory each stand twice within Exif under different
    // numbers.
    const char* name;
    // Chooses the adder BuildTable calls.
    TTagType type;
    // Mostly 1; multi-value rows give their count, e.g. 768 for TransferFunction and 3 for each
    // GPS position; kAny rows use that constant.
    uint16_t count;
    // Empty for some rows, such as SubfileType, PhotoShopSettings, the XP rows and the kAny rows.
    const char* description;
    // One of the lk lists, or empty.
    const char* lookup;
    // One of the fmt strings, a literal such as "%d mm" or "%2:f", or empty; for ttAscii rows it
    // is not passed on.
    const char* format;
    // nullptr is passed on as is; C<> names a specific class. TExifReader::IsDirectoryPointer
    // takes a row for a directory pointer exactly when this is C<TSubIFDTag>, which holds for
    // ExifOffset, GPSInfo and InterOperabilityOffset.
    TagFactory tagClass;
    // True on ten rows: SubfileType, ExifOffset, PrintIM, both PanasonicTitle rows,
    // ComponentsConfiguration, MakerNote, InterOperabilityOffset, Padding and OffsetSchema;
    // GPSInfo, a pointer row too, has it false. Every adder gets it as its last argument.
    bool flag;
};

// The address of NewTagOf<T>; one instantiation has one address, so a class can be compared by
// pointer, as IsDirectoryPointer does with &NewTagOf<TSubIFDTag>.
template <class T>
constexpr TagFactory C = &NewTagOf<T>;

// In table order: lookups by name or identifier find the first matching row.
const Row kRows[] = {
    // Interoperability (first two rows)
    {dirInterop, 0x0001, "InterOpIndex", ttAscii, 1, "Interoperabiliy index", "", "", nullptr, false},
    {dirInterop, 0x0002, "InterOpVersion", ttUndefined, 1, "Interoperability version", "", "", C<TVersionTag>, false},
    // IFD0
    {dirIFD0, 0x00FE, "SubfileType", ttLong, 1, "", lkSubfileType, "", nullptr, true},
    {dirIFD0, 0x0100, "ImageWidth", ttLong, 1, "Image width", "", "", nullptr, false},
    {dirIFD0, 0x0101, "ImageHeight", ttLong, 1, "Image height", "", "", nullptr, false},
    {dirIFD0, 0x0101, "ImageLength", ttLong, 1, "Image height", "", "", nullptr, false},
    {dirIFD0, 0x0102, "BitsPerSample", ttShort, 1, "Bits per sample", "", "", nullptr, false},
    {dirIFD0, 0x0103, "Compression", ttShort, 1, "Compression", lkCompression, "", nullptr, false},
    {dirIFD0, 0x0106, "PhotometricInterpretation", ttShort, 1, "Photometric interpretation", lkPhotometric, "", nullptr,
     false},
    {dirIFD0, 0x0107, "Thresholding", ttShort, 1, "Thresholding", lkThresholding, "", nullptr, false},
    {dirIFD0, 0x0108, "CellWidth", ttShort, 1, "Cell width", "", "", nullptr, false},
    {dirIFD0, 0x0109, "CellHeight", ttShort, 1, "Cell height", "", "", nullptr, false},
    {dirIFD0, 0x010A, "FillOrder", ttShort, 1, "Fill order", lkFillOrder, "", nullptr, false},
    {dirIFD0, 0x010D, "DocumentName", ttAscii, 1, "Document name", "", "", nullptr, false},
    {dirIFD0, 0x010E, "ImageDescription", ttAscii, 1, "Image description", "", "", nullptr, false},
    {dirIFD0, 0x010F, "Make", ttAscii, 1, "Camera make", "", "", nullptr, false},
    {dirIFD0, 0x0110, "Model", ttAscii, 1, "Camera model", "", "", nullptr, false},
    {dirIFD0, 0x0111, "StripOffsets", ttLong, 1, "Strip offsets", "", "", nullptr, false},
    {dirIFD0, 0x0112, "Orientation", ttShort, 1, "Orientation", lkOrientation, "", nullptr, false},
    {dirIFD0, 0x0115, "SamplesPerPixel", ttShort, 1, "Samples per pixel", "", "", nullptr, false},
    {dirIFD0, 0x0116, "RowsPerStrip", ttLong, 1, "Rows per strip", "", "", nullptr, false},
    {dirIFD0, 0x0117, "StripByteCounts", ttLong, 1, "Strip byte counts", "", "", nullptr, false},
    {dirIFD0, 0x0118, "MinSampleValue", ttShort, 1, "Minimum sample value", "", "", nullptr, false},
    {dirIFD0, 0x0119, "MaxSampleValue", ttShort, 1, "Maximum sample value", "", "", nullptr, false},
    {dirIFD0, 0x011A, "XResolution", ttRational, 1, "X resolution", "", "", nullptr, false},
    {dirIFD0, 0x011B, "YResolution", ttRational, 1, "Y resolution", "", "", nullptr, false},
    {dirIFD0, 0x011C, "PlanarConfiguration", ttShort, 1, "Planar configuration", lkPlanarConfig, "", nullptr, false},
    {dirIFD0, 0x011D, "PageName", ttAscii, 1, "Page name", "", "", nullptr, false},
    {dirIFD0, 0x011E, "XPosition", ttRational, 1, "X position", "", "", nullptr, false},
    {dirIFD0, 0x011F, "YPosition", ttRational, 1, "Y position", "", "", nullptr, false},
    {dirIFD0, 0x0128, "ResolutionUnit", ttShort, 1, "Resolution unit", lkResolutionUnit, "", nullptr, false},
    {dirIFD0, 0x0129, "PageNumber", ttShort, 2, "Page number", "", "", nullptr, false},
    {dirIFD0, 0x012D, "TransferFunction", ttShort, 768, "Transfer function", "", "", nullptr, false},
    {dirIFD0, 0x0131, "Software", ttAscii, 1, "Software", "", "", nullptr, false},
    {dirIFD0, 0x0132, "DateTime", ttAscii, 1, "Date/time", "", "", C<TDateTimeTag>, false},
    {dirIFD0, 0x013B, "Artist", ttAscii, 1, "Artist", "", "", nullptr, false},
    {dirIFD0, 0x013C, "HostComputer", ttAscii, 1, "Host computer", "", "", nullptr, false},
    {dirIFD0, 0x013D, "Predictor", ttShort, 1, "Predictor", lkPredictor, "", nullptr, false},
    {dirIFD0, 0x013E, "WhitePoint", ttRational, 2, "White point", "", "", nullptr, false},
    {dirIFD0, 0x013F, "PrimaryChromaticities", ttRational, 6, "Primary chromaticities", "", "", nullptr, false},
    {dirIFD0, 0x0141, "HalftoneHints", ttShort, 2, "Halftone hints", "", "", nullptr, false},
    {dirIFD0, 0x0142, "TileWidth", ttLong, 1, "Tile width", "", "", nullptr, false},
    {dirIFD0, 0x0143, "TileLength", ttLong, 1, "Tile length", "", "", nullptr, false},
    {dirIFD0, 0x014C, "InkSet", ttLong, 1, "Ink set", lkInkSet, "", nullptr, false},
    {dirIFD0, 0x0151, "TargetPrinter", ttShort, 1, "Target printer", "", "", nullptr, false},
    {dirIFD0, 0x0211, "YCbCrCoefficients", ttRational, 3, "YCbCr coefficients", "", "", nullptr, false},
    {dirIFD0, 0x0212, "YCbCrSubsamping", ttShort, 2, "YCbCr subsampling", "", "", nullptr, false},
    {dirIFD0, 0x0213, "YCbCrPositioning", ttShort, 1, "YCbCr positioning", lkYCbCrPositioning, "", nullptr, false},
    {dirIFD0, 0x0214, "ReferenceBlackWhite", ttRational, 6, "Reference black & white", "", "", nullptr, false},
    {dirIFD0, 0x02BC, "ExtensibleMetadataPlatform", ttAscii, 1, "Extensible metadata platform", "", "", nullptr, false},
    {dirIFD0, 0x4746, "Rating", ttShort, 1, "Rating", "", "", nullptr, false},
    {dirIFD0, 0x4749, "RatingPercent", ttShort, 1, "Rating (%)", "", "", nullptr, false},
    {dirIFD0, 0x8298, "Copyright", ttAscii, 1, "Copyright", "", "", nullptr, false},
    {dirIFD0, 0x83BB, "IPTC/NAA", ttLong, 1, "IPTC/NAA", "", "", nullptr, false},
    {dirIFD0, 0x8546, "SEMInfo", ttAscii, 1, "SEM info", "", "", nullptr, false},
    {dirIFD0, 0x8649, "PhotoShopSettings", ttUndefined, 1, "", "", "", nullptr, false},
    {dirIFD0, 0x8769, "ExifOffset", ttLong, 1, "EXIF offset", "", "", C<TSubIFDTag>, true},
    {dirIFD0, 0x83BB, "IPTC", ttUndefined, 1, "IPTC/NAA", "", "", nullptr, false},
    {dirIFD0, 0x8825, "GPSInfo", ttLong, 1, "GPS info", "", "", C<TSubIFDTag>, false},
    {dirIFD0, 0x9C9B, "XPTitle", ttUndefined, 1, "", "", "", C<TXPTag>, false},
    {dirIFD0, 0x9C9C, "XPComment", ttUndefined, 1, "", "", "", C<TXPTag>, false},
    {dirIFD0, 0x9C9D, "XPAuthor", ttUndefined, 1, "", "", "", C<TXPTag>, false},
    {dirIFD0, 0x9C9E, "XPKeywords", ttUndefined, 1, "", "", "", C<TXPTag>, false},
    {dirIFD0, 0x9C9F, "XPSubject", ttUndefined, 1, "", "", "", C<TXPTag>, false},
    {dirIFD0, 0xC4A5, "PrintIM", ttUndefined, kAny, "", "", "", nullptr, true},
    {dirIFD0, 0xC6D2, "PanasonicTitle", ttUndefined, kAny, "", "", "", nullptr, true},
    {dirIFD0, 0xC6D3, "PanasonicTitle2", ttUndefined, kAny, "", "", "", nullptr, true},
    // IFD1
    {dirIFD1, 0x0100, "ThumbnailWidth", ttLong, 1, "Thumbnail width", "", "", nullptr, false},
    {dirIFD1, 0x0101, "ThumbnailHeight", ttLong, 1, "Thumbnail height", "", "", nullptr, false},
    {dirIFD1, 0x0101, "ThumbnailLength", ttLong, 1, "Thumbnail height", "", "", nullptr, false},
    {dirIFD1, 0x0103, "ThumbnailCompression", ttShort, 1, "Compression", lkCompression, "", nullptr, false},
    {dirIFD1, 0x0112, "Orientation", ttShort, 1, "Orientation", lkOrientation, "", nullptr, false},
    {dirIFD1, 0x011A, "ThumbnailXResolution", ttRational, 1, "X resolution", "", "", nullptr, false},
    {dirIFD1, 0x011B, "ThumbnailYResolution", ttRational, 1, "Y resolution", "", "", nullptr, false},
    {dirIFD1, 0x0128, "ThumbnailResolutionUnit", ttShort, 1, "Resolution unit", lkResolutionUnit, "", nullptr, false},
    {dirIFD1, 0x0131, "Software", ttAscii, 1, "Software", "", "", nullptr, false},
    {dirIFD1, 0x0132, "DateTime", ttAscii, 1, "Date/time", "", "", C<TDateTimeTag>, false},
    {dirIFD1, 0x0201, "ThumbnailOffset", ttLong, 1, "Thumbnail offset", "", "", C<TOffsetTag>, false},
    {dirIFD1, 0x0202, "ThumbnailSize", ttLong, 1, "Thumbnail size", "", "", nullptr, false},
    {dirIFD1, 0x0213, "YCbCrPositioning", ttShort, 1, "YCbCr positioning", lkYCbCrPositioning, "", nullptr, false},
    // Exif sub-directory
    {dirExif, 0x0100, "ImageWidth", ttLong, 1, "Image width", "", "", nullptr, false},
    {dirExif, 0x0101, "ImageHeight", ttLong, 1, "Image height", "", "", nullptr, false},
    {dirExif, 0x0102, "BitsPerSample", ttShort, 1, "Bits per sample", "", "", nullptr, false},
    {dirExif, 0x0103, "Compression", ttShort, 1, "Compression", lkCompression, "", nullptr, false},
    {dirExif, 0x010F, "Make", ttAscii, 1, "Camera make", "", "", nullptr, false},
    {dirExif, 0x0110, "Model", ttAscii, 1, "Camera model", "", "", nullptr, false},
    {dirExif, 0x0112, "Orientation", ttShort, 1, "Orientation", lkOrientation, "", nullptr, false},
    {dirExif, 0x011A, "XResolution", ttRational, 1, "X resolution", "", "", nullptr, false},
    {dirExif, 0x011B, "YResolution", ttRational, 1, "Y resolution", "", "", nullptr, false},
    {dirExif, 0x0128, "ResolutionUnit", ttShort, 1, "Resolution unit", lkResolutionUnit, "", nullptr, false},
    {dirExif, 0x0131, "Software", ttAscii, 1, "Software", "", "", nullptr, false},
    {dirExif, 0x0132, "DateTime", ttAscii, 1, "Date/time", "", "", C<TDateTimeTag>, false},
    {dirExif, 0x013B, "Artist", ttAscii, 1, "Artist", "", "", nullptr, false},
    {dirExif, 0x4746, "Rating", ttShort, 1, "Rating", "", "", nullptr, false},
    {dirExif, 0x4749, "RatingPercent", ttShort, 1, "Rating (%)", "", "", nullptr, false},
    {dirExif, 0x829A, "ExposureTime", ttRational, 1, "Exposure time", "", "", C<TExposureTimeTag>, false},
    {dirExif, 0x829D, "FNumber", ttRational, 1, "F number", "", "", nullptr, false},
    {dirExif, 0x8822, "ExposureProgram", ttShort, 1, "Exposure program", lkExposureProgram, "", nullptr, false},
    {dirExif, 0x8824, "SpectralSensitivity", ttAscii, 1, "Spectral sensitivity", "", "", nullptr, false},
    {dirExif, 0x8827, "ISO", ttLong, 1, "ISO speed rating", "", "", nullptr, false},
    {dirExif, 0x882A, "TimeZoneOffset", ttShort, 2, "Time zone offset", "", "", nullptr, false},
    {dirExif, 0x882B, "SelfTimerMode", ttShort, 1, "Self-timer mode", "", "", nullptr, false},
    {dirExif, 0x8830, "SensitivityType", ttShort, 1, "Sensitivity type", lkSensitivityType, "", nullptr, false},
    {dirExif, 0x8831, "StandardOutputSensitivity", ttLong, 1, "Standard output sensitivity", "", "", nullptr, false},
    {dirExif, 0x8832, "RecommendedExposureIndex", ttLong, 1, "Recommended exposure index", "", "", nullptr, false},
    {dirExif, 0x8833, "ISOSpeed", ttLong, 1, "ISO speed", "", "", nullptr, false},
    {dirExif, 0x8834, "ISOSpeedLatitudeYYY", ttLong, 1, "ISO latitude yyy", "", "", nullptr, false},
    {dirExif, 0x8835, "ISOSpeedLatitudeZZZ", ttLong, 1, "ISO latitude zzz", "", "", nullptr, false},
    {dirExif, 0x9000, "ExifVersion", ttUndefined, 4, "EXIF version", "", "", C<TVersionTag>, false},
    {dirExif, 0x9003, "DateTimeOriginal", ttAscii, 1, "Date/time original", "", "", C<TDateTimeTag>, false},
    {dirExif, 0x9004, "DateTimeDigitized", ttAscii, 1, "Date/time digitized", "", "", C<TDateTimeTag>, false},
    {dirExif, 0x9010, "OffsetTime", ttAscii, 1, "Time zone for date/time", "", "", nullptr, false},
    {dirExif, 0x9011, "OffsetTimeOriginal", ttAscii, 1, "Time zone for date/time original", "", "", nullptr, false},
    {dirExif, 0x9012, "OffsetTimeDigitized", ttAscii, 1, "Time zone for date/time digitized", "", "", nullptr, false},
    {dirExif, 0x9101, "ComponentsConfiguration", ttUndefined, 1, "Components configuration", "", "",
     C<TComponentsConfigTag>, true},
    {dirExif, 0x9102, "CompressedBitsPerPixel", ttRational, 1, "Compressed bits per pixel", "", "", nullptr, false},
    {dirExif, 0x9201, "ShutterSpeedValue", ttSRational, 1, "Shutter speed value", "", "", C<TShutterSpeedTag>, false},
    {dirExif, 0x9202, "ApertureValue", ttRational, 1, "Aperture value", "", fmtAperture, C<TApertureTag>, false},
    {dirExif, 0x9203, "BrightnessValue", ttSRational, 1, "Brightness value", "", "", nullptr, false},
    {dirExif, 0x9204, "ExposureBiasValue", ttSRational, 1, "Exposure bias value", "", "", nullptr, false},
    {dirExif, 0x9205, "MaxApertureValue", ttRational, 1, "Maximum aperture value", "", fmtAperture, C<TApertureTag>,
     false},
    {dirExif, 0x9206, "SubjectDistance", ttRational, 1, "Subject distance", "", "", nullptr, false},
    {dirExif, 0x9207, "MeteringMode", ttShort, 1, "Metering mode", lkMeteringMode, "", nullptr, false},
    {dirExif, 0x9208, "LightSource", ttShort, 1, "Light source", lkLightSource, "", nullptr, false},
    {dirExif, 0x9209, "Flash", ttShort, 1, "Flash", lkFlash, "", nullptr, false},
    {dirExif, 0x920A, "FocalLength", ttRational, 1, "Focal length", "", "%2:.1f mm", nullptr, false},
    {dirExif, 0x9211, "ImageNumber", ttLong, 1, "Image number", "", "", nullptr, false},
    {dirExif, 0x9212, "SecurityClassification", ttAscii, 1, "Security classification", "", "", nullptr, false},
    {dirExif, 0x9213, "ImageHistory", ttAscii, 1, "Image history", "", "", nullptr, false},
    {dirExif, 0x9214, "SubjectArea", ttShort, 4, "Subject area", "", "", nullptr, false},
    {dirExif, 0x927C, "MakerNote", ttUndefined, 1, "Maker note", "", "", C<TMakerNoteTag>, true},
    {dirExif, 0x9286, "UserComment", ttUndefined, 1, "User comment", "", "", C<TUserCommentTag>, false},
    {dirExif, 0x9290, "SubSecTime", ttAscii, 1, "Fractional seconds of date/time", "", "", nullptr, false},
    {dirExif, 0x9291, "SubSecTimeOriginal", ttAscii, 1, "Fractional seconds of date/time original", "", "", nullptr,
     false},
    {dirExif, 0x9292, "SubSecTimeDigitized", ttAscii, 1, "Fractional seconds of date/time digitized", "", "", nullptr,
     false},
    {dirExif, 0x9400, "Temperature", ttRational, 1, "Temperature", "", "", nullptr, false},
    {dirExif, 0x9401, "Humidity", ttRational, 1, "Humidity", "", "", nullptr, false},
    {dirExif, 0x9402, "Pressure", ttRational, 1, "Pressure", "", "", nullptr, false},
    {dirExif, 0x9403, "WaterDepth", ttSRational, 1, "Water depth", "", "", nullptr, false},
    {dirExif, 0x9404, "Acceleration", ttRational, 1, "Acceleration", "", "", nullptr, false},
    {dirExif, 0x9405, "CameraElevationAngle", ttRational, 1, "Camera elevation angle", "", "", nullptr, false},
    {dirExif, 0xA000, "FlashPixVersion", ttUndefined, 1, "FlashPix version", "", "", C<TVersionTag>, false},
    {dirExif, 0xA001, "ColorSpace", ttShort, 1, "Color space", lkColorSpace, "", nullptr, false},
    {dirExif, 0xA002, "ExifImageWidth", ttShort, 1, "EXIF image width", "", "", nullptr, false},
    {dirExif, 0xA003, "ExifImageHeight", ttShort, 1, "EXIF image height", "", "", nullptr, false},
    {dirExif, 0xA004, "RelatedSoundFile", ttAscii, 1, "Related sound file", "", "", nullptr, false},
    {dirExif, 0xA005, "InterOperabilityOffset", ttLong, 1, "Interoperability offset", "", "", C<TSubIFDTag>, true},
    {dirExif, 0xA20B, "FlashEnergy", ttRational, 1, "Flash energy", "", "", nullptr, false},
    {dirExif, 0xA20C, "SpatialFrequencyResponse", ttUndefined, 1, "Spatial frequency response", "", "", nullptr, false},
    {dirExif, 0xA20E, "FocalPlaneXResolution", ttRational, 1, "Focal plane x resolution", "", "%2:f", nullptr, false},
    {dirExif, 0xA20F, "FocalPlaneYResolution", ttRational, 1, "Focal plane y resolution", "", "%2:f", nullptr, false},
    {dirExif, 0xA210, "FocalPlaneResolutionUnit", ttShort, 1, "Focal plane resolution unit", lkFocalPlaneResolutionUnit,
     "", nullptr, false},
    {dirExif, 0xA211, "ImageNumber", ttUndefined, 1, "Image number", "", "", nullptr, false},
    {dirExif, 0xA212, "SecurityClassification", ttAscii, 1, "Security classification", "", "", nullptr, false},
    {dirExif, 0xA213, "ImageHistory", ttUndefined, 1, "Image history", "", "", nullptr, false},
    {dirExif, 0xA214, "SubjectLocation", ttShort, 2, "Subject location", "", "", nullptr, false},
    {dirExif, 0xA215, "ExposureIndex", ttRational, 1, "Exposure index", "", "", nullptr, false},
    {dirExif, 0xA217, "SensingMethod", ttShort, 1, "Sensing method", lkSensingMethod, "", nullptr, false},
    {dirExif, 0xA300, "FileSource", ttUndefined, 1, "File source", lkFileSource, "", nullptr, false},
    {dirExif, 0xA301, "SceneType", ttUndefined, 1, "Scene type", lkSceneType, "", nullptr, false},
    {dirExif, 0xA302, "CFAPattern", ttUndefined, 1, "CFA pattern", "", "", nullptr, false},
    {dirExif, 0xA401, "CustomRendered", ttShort, 1, "Custom rendered", lkCustomRendered, "", nullptr, false},
    {dirExif, 0xA402, "ExposureMode", ttShort, 1, "Exposure mode", lkExposureMode, "", nullptr, false},
    {dirExif, 0xA403, "WhiteBalance", ttShort, 1, "White balance", lkWhiteBalance, "", nullptr, false},
    {dirExif, 0xA404, "DigitalZoomRatio", ttRational, 1, "Digital zoom ratio", "", "", nullptr, false},
    {dirExif, 0xA405, "FocalLengthIn35mmFilm", ttShort, 1, "Focal length in 35 mm film", "", "%d mm", nullptr, false},
    {dirExif, 0xA406, "SceneCaptureType", ttShort, 1, "Scene capture type", lkSceneCaptureType, "", nullptr, false},
    {dirExif, 0xA407, "GainControl", ttShort, 1, "Gain control", lkGainControl, "", nullptr, false},
    {dirExif, 0xA408, "Contrast", ttShort, 1, "Contrast", lkContrast, "", nullptr, false},
    {dirExif, 0xA409, "Saturation", ttShort, 1, "Saturation", lkContrast, "", nullptr, false},
    {dirExif, 0xA40A, "Sharpness", ttShort, 1, "Sharpness", lkSharpness, "", nullptr, false},
    {dirExif, 0xA40B, "DeviceSettingDescription", ttUndefined, 1, "Device setting description", "", "", nullptr, false},
    {dirExif, 0xA40C, "SubjectDistanceRange", ttShort, 1, "Subject distance range", lkSubjectDistanceRange, "", nullptr,
     false},
    {dirExif, 0xA420, "ImageUniqueID", ttAscii, 1, "Unique image ID", "", "", nullptr, false},
    {dirExif, 0xA430, "OwnerName", ttAscii, 1, "Owner name", "", "", nullptr, false},
    {dirExif, 0xA431, "SerialNumber", ttAscii, 1, "Serial number", "", "", nullptr, false},
    {dirExif, 0xA432, "LensInfo", ttRational, 4, "Lens info", "", "", nullptr, false},
    {dirExif, 0xA433, "LensMake", ttAscii, 1, "Lens make", "", "", nullptr, false},
    {dirExif, 0xA434, "LensModel", ttAscii, 1, "Lens model", "", "", nullptr, false},
    {dirExif, 0xA435, "LensSerialNumber", ttAscii, 1, "Lens serial number", "", "", nullptr, false},
    {dirExif, 0xA500, "Gamma", ttRational, 1, "Gamma", "", "", nullptr, false},
    {dirExif, 0xEA1C, "Padding", ttUndefined, kAny, "", "", "", nullptr, true},
    {dirExif, 0xEA1D, "OffsetSchema", ttSLong, 1, "", "", "", nullptr, true},
    // GPS
    {dirGps, 0x0000, "GPSVersionID", ttByte, 4, "GPS version ID", "", "", C<TVersionTag>, false},
    {dirGps, 0x0001, "GPSLatitudeRef", ttAscii, 2, "GPS latitude reference", lkLatitudeRef, "", nullptr, false},
    {dirGps, 0x0002, "GPSLatitude", ttRational, 3, "GPS latitude", "", fmtGpsPosition, C<TGPSPositionTag>, false},
    {dirGps, 0x0003, "GPSLongitudeRef", ttAscii, 2, "GPS longitude reference", lkLongitudeRef, "", nullptr, false},
    {dirGps, 0x0004, "GPSLongitude", ttRational, 3, "GPS longitude", "", fmtGpsPosition, C<TGPSPositionTag>, false},
    {dirGps, 0x0005, "GPSAltitudeRef", ttByte, 1, "GPS altitude reference", lkAltitudeRef, "", nullptr, false},
    {dirGps, 0x0006, "GPSAltitude", ttRational, 1, "GPS altitude", "", "", nullptr, false},
    {dirGps, 0x0007, "GPSTimeStamp", ttRational, 3, "GPS time stamp", "", "", nullptr, false},
    {dirGps, 0x0008, "GPSSatellites", ttAscii, 1, "GPS satellites", "", "", nullptr, false},
    {dirGps, 0x0009, "GPSStatus", ttAscii, 2, "GPS status", "", "", nullptr, false},
    {dirGps, 0x000A, "GPSMeasureMode", ttAscii, 2, "GPS measurement mode", lkMeasureMode, "", nullptr, false},
    {dirGps, 0x000B, "GPSDOP", ttRational, 1, "GPS dilution of precision", "", "", nullptr, false},
    {dirGps, 0x000C, "GPSSpeedRef", ttAscii, 2, "GPS speed reference", lkSpeedRef, "", nullptr, false},
    {dirGps, 0x000D, "GPSSpeed", ttRational, 1, "GPS speed", "", "", nullptr, false},
    {dirGps, 0x000E, "GPSTrackRef", ttAscii, 2, "GPS track reference", lkDirectionRef, "", nullptr, false},
    {dirGps, 0x000F, "GPSTrack", ttRational, 1, "GPS track", "", "", nullptr, false},
    {dirGps, 0x0010, "GPSImageDirectionRef", ttAscii, 2, "GPS image direction reference", lkDirectionRef, "", nullptr,
     false},
    {dirGps, 0x0011, "GPSImageDirection", ttRational, 1, "GPS image direction", "", "", nullptr, false},
    {dirGps, 0x0012, "GPSMapDatum", ttAscii, 1, "GPS map datum", "", "", nullptr, false},
    {dirGps, 0x0013, "GPSDestLatitudeRef", ttAscii, 2, "GPS destination latitude reference", lkLatitudeRef, "", nullptr,
     false},
    {dirGps, 0x0014, "GPSDestLatitude", ttRational, 3, "GPS destination latitude", "", fmtGpsPosition,
     C<TGPSPositionTag>, false},
    {dirGps, 0x0015, "GPSDestLongitudeRef", ttAscii, 2, "GPS destination longitude reference", lkLongitudeRef, "",
     nullptr, false},
    {dirGps, 0x0016, "GPSDestLongitude", ttRational, 3, "GPS destination longitude", "", fmtGpsPosition,
     C<TGPSPositionTag>, false},
    {dirGps, 0x0017, "GPSDestBearingRef", ttAscii, 2, "GPS destination bearing reference", lkDirectionRef, "", nullptr,
     false},
    {dirGps, 0x0018, "GPSDestBearing", ttRational, 1, "GPS destination bearing", "", "", nullptr, false},
    {dirGps, 0x0019, "GPSDestDistanceRef", ttAscii, 2, "GPS destination distance reference", lkDistanceRef, "", nullptr,
     false},
    {dirGps, 0x001A, "GPSDestDistance", ttRational, 1, "GPS destination distance", "", "", nullptr, false},
    {dirGps, 0x001B, "GPSProcessingMode", ttUndefined, 1, "GPS processing mode", "", "", nullptr, false},
    {dirGps, 0x001C, "GPSAreaInformation", ttUndefined, 1, "Area information", "", "", nullptr, false},
    {dirGps, 0x001D, "GPSDateStamp", ttAscii, 11, "GPS date stamp", "", "", nullptr, false},
    {dirGps, 0x001E, "GPSDifferential", ttShort, 1, "GPS date differential", lkGpsDifferential, "", nullptr, false},
    {dirGps, 0x001F, "GPSHPositioningError", ttRational, 1, "GPS horizontal positioning error", "", "", nullptr, false},
    // Interoperability (the rest)
    {dirInterop, 0x1000, "RelatedImageFileFormat", ttAscii, 1, "Related image file format", "", "", nullptr, false},
    {dirInterop, 0x1001, "RelatedImageWidth", ttShort, 1, "Related image width", "", "", nullptr, false},
    {dirInterop, 0x1002, "RelatedImageHeight", ttShort, 1, "Related image height", "", "", nullptr, false},
};

// Adds every row in kRows order, duplicates included, so the list keeps the table's order; the new
// list is owned by the static in ExifTagDefs.
TTagDefList* BuildTable() {
    auto* list = new TTagDefList;
    for (const Row& r : kRows) {
        // The same identifier ReadTag builds from an entry's directory and tag number, so the two
        // meet in FindByID.
        const TagId id = MakeTagID(r.dir, r.tag);
        switch (r.type) {
            // Reached by GPSVersionID and GPSAltitudeRef.
            case ttByte:
                list->AddByteTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // The string adder takes no format; every ttAscii row has an empty one, so none is
            // dropped.
            case ttAscii: list->AddStringTag(id, r.name, r.count, r.description, r.lookup, r.tagClass, r.flag); break;
            // The most common type, for single values and lists such as TransferFunction's 768.
            case ttShort:
                list->AddUShortTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Includes the pointer rows ExifOffset and GPSInfo, and InterOperabilityOffset in
            // Exif.
            case ttLong:
                list->AddULongTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Unsigned fractions, including the GPS positions and both aperture rows.
            case ttRational:
                list->AddURationalTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Binary rows, among them FileSource and SceneType with their lookups and the four
            // kAny rows.
            case ttUndefined:
                list->AddBinaryTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Reached by OffsetSchema alone.
            case ttSLong:
                list->AddSLongTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Reached by ShutterSpeedValue, BrightnessValue, ExposureBiasValue and WaterDepth.
            case ttSRational:
                list->AddSRationalTag(id, r.name, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
                break;
            // Takes the type as an argument; no row in kRows has a type outside the cases above,
            // so it serves only rows of other types.
            default: list->AddTag(id, r.name, r.type, r.count, r.description, r.lookup, r.format, r.tagClass, r.flag);
        }
    }
    return list;
}

}  // namespace

const TTagDefList& ExifTagDefs() {
    // Built once, on first use, and never changed: tags and readers may keep
    // pointers into it. Freed with the process.
    static const std::unique_ptr<const TTagDefList> table(BuildTable());
    return *table;
}

// Forces the build ahead of the first lookup, so its cost falls where the caller chooses.
void BuildExifTagDefs() { (void)ExifTagDefs(); }

// TExifReader::FindTagDef and IsDirectoryPointer come through here with the identifier built from
// directory and tag number.
const TTagDef* FindExifTagDef(TagId id) { return ExifTagDefs().FindByID(id); }
// Names repeat across directories, so a name alone may match rows of several directories.
const TTagDef* FindExifTagDefByName(std::string_view name) { return ExifTagDefs().FindByName(name); }
// Searches by tag number without a directory; numbers such as 0x0112 stand in several directories.
const TTagDef* FindExifTagDefByNumber(uint16_t tagNumber) { return ExifTagDefs().FindByTagNumber(tagNumber); }

}  // namespace imagemeta
