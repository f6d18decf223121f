#include "app/core/document_rules.h"

#include <gtest/gtest.h>

#include "formats/tag_list.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

using namespace app;

// The one mapping of the stored "Separator": a value that names none gives
// the default, and the Options tab's button is that of the separator in force.
TEST(DocumentRules, TheStoredSeparatorGivesTheSeparatorInForceAndItsButton) {
    struct Case {
        const char* stored;
        char inForce;
        int button;
    } cases[] = {
        {"0", ',', 0}, {"1", ';', 1},  {"2", ' ', 2},                // the stored choice
        {"7", ';', 1}, {"-1", ';', 1}, {"x", ';', 1}, {"", ';', 1},  // none: the default
    };
    for (const Case& c : cases) {
        platform::IniFile ini;
        ini.Store(platform::settings::kSeparator, c.stored);
        const DocumentRules rules = RulesOf(ini);
        EXPECT_EQ(rules.separator(), c.inForce) << c.stored;
        EXPECT_EQ(rules.read.Separator, c.inForce) << c.stored;
        EXPECT_EQ(SeparatorIndexOf(rules.separator()), c.button) << c.stored;
    }
    EXPECT_EQ(RulesOf(platform::IniFile()).separator(), formats::kDefaultTagSeparator);
    EXPECT_EQ(SeparatorOfStoredValue(2), ' ');
    EXPECT_EQ(SeparatorOfStoredValue(3), '\0');
    EXPECT_EQ(SeparatorIndexOf('x'), -1);
}
