/*
 * Exercises IniFile, a settings store loaded from a path: reads match section and key names
 * without regard to case, typed reads fall back to their defaults, and writes stay in memory until
 * UpdateFile writes the text back. FromText writes config.ini into a TempDir and loads it, so each
 * test starts from a known text; several tests open the same path again to see what reached disk.
 * The settings-table tests run every bool, int and text setting through missing, empty and stored
 * values. The fault tests check FindIniFault, SoundIniLines and DescribeIniFault against texts
 * that are and are not settings files.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <tuple>

#include "platform/ascii.h"
#include "testing/temp_dir.h"

using platform::IniFile;
using testing_support::TempDir;

namespace {

// Each call overwrites the same config.ini; an IniFile made earlier keeps the text it loaded,
// which is why the settings-table test's "empty" still reads defaults after later calls.
IniFile FromText(const TempDir& dir, const std::string& text) {
    testing_support::WriteText(dir.file("config.ini"), text);
    return IniFile(dir.file("config.ini"));
}

}  // namespace

TEST(IniFile, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    // Lookups use other cases than the file; the read at 470 in lower case sees the value written
    // in upper case at 469.
    IniFile ini = FromText(dir, "[prompts]\nlanguage=de\n[DATEIEN]\nVERZEICHNIS=/home/x/\n");
    EXPECT_EQ(ini.ReadString("Prompts", "Language", "en"), "de");
    EXPECT_EQ(ini.ReadString("Dateien", "Verzeichnis", ""), "/home/x/");
    ini.WriteString("PROMPTS", "LANGUAGE", "en");
    EXPECT_EQ(ini.ReadString("prompts", "language", ""), "en");
}

TEST(IniFile, TypedReadsFallBackToTheirDefaults) {
    TempDir dir;
    IniFile ini = FromText(dir,
                           "[Prompts]\nBackup=true\nA=1\nB=10\nC=0\nD=\nSeparator=abc\nTheme=2\nNeg=-5\n"
                           "Big=99999999999\nHalf=12abc\n");
    // As the cases show, only a leading '1' reads true: "10" is true, "true" and "0" are false,
    // and an empty value gives whichever default is passed.
    struct BoolCase {
        const char* key;
        bool def, expected;
    } bools[] = {
        {"Backup", true, false},                      // the word true reads as false
        {"A", false, true},      {"B", false, true},  // first character '1'
        {"C", true, false},      {"D", true, true},   // empty: the default
        {"D", false, false},     {"Missing", true, true},
    };
    for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("Prompts", c.key, c.def), c.expected) << c.key;
    // A value that is not wholly a number gives the default: "abc", "12abc" and the oversized
    // 99999999999 all do, while "-5" parses.
    EXPECT_EQ(ini.ReadInteger("Prompts", "Separator", 1), 1);  // letters: the default
    EXPECT_EQ(ini.ReadInteger("Prompts", "Theme", 1), 2);
    EXPECT_EQ(ini.ReadInteger("Prompts", "Neg", 0), -5);
    EXPECT_EQ(ini.ReadInteger("Prompts", "Big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Prompts", "Half", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Prompts", "Missing", 3), 3);
}

TEST(IniFile, MissingFileIsAnEmptyStore) {
    TempDir dir;
    // Opening a path that does not exist throws nothing; it reads as a store with no keys.
    IniFile ini(dir.file("nothing.ini"));
    EXPECT_EQ(ini.ReadString("Prompts", "Language", "en"), "en");
    EXPECT_FALSE(ini.ValueExists("Prompts", "Language"));
}

TEST(IniFile, WritesStayInMemoryUntilWrittenBack) {
    TempDir dir;
    const std::string path = dir.file("config.ini");
    // The text mixes CRLF and LF endings, a comment before any section and a blank line. The fresh
    // IniFile(path) at 510 reads the disk, so it shows the writes have not reached it yet.
    IniFile ini = FromText(dir, "; kept comment\n[Prompts]\r\nSeparator=2\r\n\r\n[Form]\r\nWidth=800\r\n");
    ini.WriteBool("Prompts", "Backup", true);
    ini.WriteInteger("Form", "Height", 600);
    ini.WriteString("Dateien", "Verzeichnis", "/data/docs/");
    EXPECT_EQ(IniFile(path).ReadBool("Prompts", "Backup", false), false);  // not on disk yet

    ini.UpdateFile();
    IniFile again(path);
    EXPECT_TRUE(again.ReadBool("Prompts", "Backup", false));
    EXPECT_EQ(again.ReadInteger("Prompts", "Separator", 1), 2);
    EXPECT_EQ(again.ReadInteger("Form", "Width", 0), 800);
    EXPECT_EQ(again.ReadInteger("Form", "Height", 0), 600);
    EXPECT_EQ(again.ReadString("Dateien", "Verzeichnis", ""), "/data/docs/");
    // After UpdateFile the comment stays at offset 0, the new key is placed inside Prompts ahead
    // of [Form], and true is written as "1".
    const auto text = again.ToText();
    EXPECT_EQ(text.find("; kept comment"), 0u);
    EXPECT_LT(text.find("Backup=1"), text.find("[Form]"));  // new key joins its section
    // Writing back twice gives the same file.
    again.UpdateFile();
    EXPECT_EQ(IniFile(path).ToText(), text);
}

TEST(IniFile, AppDataDirFollowsXdgDataHome) {
    // The old value is saved and put back (or unset) at the end so later tests see the environment
    // unchanged.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    // An absolute value becomes the base, with the app name and a trailing slash appended.
    EXPECT_EQ(platform::AppDataDirFor("morvel"), "/tmp/xdg-test/morvel/");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_NE(platform::AppDataDirFor("morvel").find("/.local/share/morvel/"), std::string::npos);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// Every key of the table, read as a missing file, an empty file, an empty
// value and each kind of stored value gives it. Absent and empty read as the
// key's one default; the file's sections and keys match without regard to case.
TEST(SettingsTable, EveryKeyReadsItsOneDefaultAndEveryStoredValue) {
    namespace keys = platform::settings;
    TempDir dir;
    // Builds a one-key file under the key's own section and name, lower-cased on request to check
    // matching without regard to case; every call rewrites config.ini.
    const auto stored = [&](keys::Key k, const std::string& value, bool lowerCase = false) {
        std::string section(k.section), name(k.name);
        if (lowerCase)
            for (std::string* s : {&section, &name}) *s = platform::LowerAscii(*s);
        return FromText(dir, "[" + section + "]\n" + name + "=" + value + "\n");
    };
    const IniFile missing(dir.file("none.ini"));
    const IniFile empty = FromText(dir, "");

    // For bools "1" and "10" read true, "0" and "true" read false, and an empty stored value reads
    // the key's default, as a missing or empty file does.
    for (const keys::BoolSetting& k : keys::kBoolSettings) {
        SCOPED_TRACE(std::string(k.name));
        EXPECT_EQ(missing.Read(k), k.def);
        EXPECT_EQ(empty.Read(k), k.def);
        EXPECT_EQ(stored(k, "").Read(k), k.def);
        const std::pair<const char*, bool> values[] = {{"1", true}, {"0", false}, {"10", true}, {"true", false}};
        for (const auto& [text, value] : values) EXPECT_EQ(stored(k, text).Read(k), value) << text;
        EXPECT_TRUE(stored(k, "1", true).Read(k));
    }
    // For ints, letters and an empty value give the default, and "-1" is read as a negative
    // number.
    for (const keys::IntSetting& k : keys::kIntSettings) {
        SCOPED_TRACE(std::string(k.name));
        EXPECT_EQ(missing.Read(k), k.def);
        EXPECT_EQ(empty.Read(k), k.def);
        EXPECT_EQ(stored(k, "").Read(k), k.def);
        EXPECT_EQ(stored(k, "letters").Read(k), k.def);
        EXPECT_EQ(stored(k, "2").Read(k), 2);
        EXPECT_EQ(stored(k, "-1").Read(k), -1);
        EXPECT_EQ(stored(k, "1234", true).Read(k), 1234);
    }
    for (const keys::TextSetting& k : keys::kTextSettings) {
        SCOPED_TRACE(std::string(k.name));
        EXPECT_EQ(missing.Read(k), k.def);
        EXPECT_EQ(empty.Read(k), k.def);
        EXPECT_EQ(stored(k, "").Read(k), k.def);
        EXPECT_EQ(stored(k, "de").Read(k), "de");
        EXPECT_EQ(stored(k, "/home/u/Docs/", true).Read(k), "/home/u/Docs/");
    }
    // The defaults that decide what a first start does.
    EXPECT_TRUE(keys::kBackup.def);
    EXPECT_EQ(keys::kTheme.def, 0);
    EXPECT_EQ(keys::kSeparator.def, 1);
    EXPECT_EQ(keys::kLanguage.def, "en");
}

// A value holding a line break or NUL would end early and make its rest a
// line of its own ("[Prompts]", "Separator=0"): the store refuses it.
TEST(SettingsTable, AValueThatWouldBreakTheFileIsRefused) {
    namespace keys = platform::settings;
    TempDir dir;
    const std::string path = dir.file("config.ini");
    const std::string before = "[Dateien]\nVerzeichnis=/docs/\n\n[Prompts]\nSeparator=1\n";
    IniFile ini = FromText(dir, before);
    // Each bad text holds an LF, a CR or a NUL. Both the typed Write and the raw WriteString
    // throw.
    for (const std::string& bad : {std::string("Docs\n[Prompts]\nSeparator=0"), std::string("a\rb"),
                                   std::string("a\0b", 3), std::string("\n")}) {
        EXPECT_FALSE(keys::IsStorableText(bad));
        EXPECT_THROW(ini.Write(keys::kRootFolder, bad), std::invalid_argument);
        EXPECT_THROW(ini.WriteString("Default", "BackupPath", bad), std::invalid_argument);
    }
    EXPECT_TRUE(keys::IsStorableText("/home/u/Docs with spaces/äö/"));
    // Nothing was stored by the refused writes, so the file comes back byte for byte as before.
    ini.UpdateFile();
    EXPECT_EQ(testing_support::ReadText(path), before);
    EXPECT_EQ(IniFile(path).Read(keys::kSeparator), 1);
}

// A file that holds the lines already is not written again (it keeps its
// inode and its time); a file with other lines, or none, is written.
TEST(IniFile, UpdateFileLeavesAFileThatHoldsItsLinesAsItIs) {
    TempDir dir;
    const std::string path = dir.file("config.ini");
    // The tuple of inode, modification time and change-time nanoseconds shows whether UpdateFile
    // wrote the file at all.
    auto identity = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_nsec);
    };
    IniFile ini = FromText(dir, "[Form]\nWidth=800\n");
    const auto before = identity();
    ini.UpdateFile();
    EXPECT_EQ(identity(), before);
    EXPECT_EQ(testing_support::ReadText(path), "[Form]\nWidth=800\n");

    ini.WriteInteger("Form", "Width", 900);
    ini.UpdateFile();
    EXPECT_NE(identity(), before);
    EXPECT_EQ(testing_support::ReadText(path), "[Form]\nWidth=900\n");

    ASSERT_EQ(std::remove(path.c_str()), 0);
    // With the file removed, UpdateFile makes it again from the lines held in memory.
    ini.UpdateFile();
    EXPECT_EQ(testing_support::ReadText(path), "[Form]\nWidth=900\n");
}

// What a settings file holds and what makes a text none: the first fault,
// and the lines that are kept of it.
TEST(IniFile, ATextThatIsNoSettingsFileIsFoundAtItsFirstFault) {
    using platform::IniFault;
    struct Case {
        const char* what;
        std::string text;
        std::optional<IniFault> fault;
        // The expected fault carries the 1-based line and its kind.
        std::string kept;  // SoundIniLines
    };
    // The text holds a UTF-8 BOM, both line endings, ';' and '#' comments, spaces around a
    // section's brackets and around '=', and a value with a control byte and bytes that are no
    // UTF-8; none of these is a fault.
    const std::string sound =
        "\xEF\xBB\xBF; a comment\r\n# another\n\n[Prompts]\r\nSeparator=0\n  [ Form ]  \nWidth = 800\n"
        "[Dateien]\nVerzeichnis=/home/u/M\xFCller\x1B/\n";  // a folder's name: the file system's bytes
    // The kept text drops the faulting lines: keys before any section, a stray line, and a section
    // whose name is no UTF-8 together with its keys; NUL bytes and a lone CR leave nothing kept.
    const Case cases[] = {
        {"a settings file", sound, std::nullopt, ""},
        {"random text", "Lorem ipsum dolor sit amet,\nconsectetur adipiscing elit.\n", IniFault{1, IniFault::StrayLine},
         ""},
        {"keys before any section", "Width=5\nHeight=6\n[Prompts]\nSeparator=0\n",
         IniFault{1, IniFault::KeyBeforeSection}, "[Prompts]\nSeparator=0\n"},
        {"a stray line in a section", "[Prompts]\nSeparator=0\njust words\nBackup=1\n",
         IniFault{3, IniFault::StrayLine}, "[Prompts]\nSeparator=0\nBackup=1\n"},
        {"a key without a name", "[Prompts]\n=0\n", IniFault{2, IniFault::StrayLine}, "[Prompts]\n"},
        {"NUL bytes", std::string("[Form]\nWidth=1\0\x01\x02", 16), IniFault{2, IniFault::NotText}, ""},
        {"a control byte in a key", "[Prompts]\nSepa\x01rator=0\nBackup=1\n", IniFault{2, IniFault::NotText},
         "[Prompts]\nBackup=1\n"},
        {"a lone CR", "[Prompts]\rSeparator=0\n", IniFault{1, IniFault::NotText}, ""},
        {"a section's name not UTF-8", "[Pr\xFFompts]\nSeparator=0\n[Form]\nWidth=1\n",
         IniFault{1, IniFault::NameNotText}, "[Form]\nWidth=1\n"},
        {"a key's name not UTF-8", "[Prompts]\nSep\xE4rator=0\n", IniFault{2, IniFault::NameNotText}, "[Prompts]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fault = platform::FindIniFault(c.text);
        // The valid text has no fault and skips the rest; for each faulty one, the kept lines must
        // themselves hold no fault.
        ASSERT_EQ(fault.has_value(), c.fault.has_value());
        if (!fault) continue;
        EXPECT_EQ(fault->line, c.fault->line);
        EXPECT_EQ(fault->kind, c.fault->kind);
        EXPECT_EQ(platform::SoundIniLines(c.text), c.kept);
        EXPECT_FALSE(platform::FindIniFault(c.kept)) << "what is kept is a settings file";
        EXPECT_TRUE(platform::DescribeIniFault(*fault).ends_with(" in line " + std::to_string(c.fault->line)));
    }
    // What Morvel writes is a settings file, whatever a value holds.
    TempDir dir;
    IniFile ini = FromText(dir, sound);
    // A value with a control byte and a byte that is no UTF-8 is storable, unlike line breaks, and
    // the written text still has no fault.
    ini.Write(platform::settings::kRootFolder, "/media/\x01\xFE odd/");
    ini.WriteInteger("Form", "Height", 600);
    EXPECT_FALSE(platform::FindIniFault(ini.ToText()));
}
