#include "app/core/about_text.h"

#include <gtest/gtest.h>

using namespace app;

TEST(UmlautsToHtml, TurnsOnlyWholeUmlautsIntoEntities) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "&auml;&ouml;&uuml;"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", "&Auml;&Ouml;&Uuml;&szlig;"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},                                        // é stays whole
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},  // “ ” keep every byte
        {"\xE2\x84\xA4", "\xE2\x84\xA4"},                                      // 0x84 inside another character
        {"end\xC3", "end\xC3"},                                                // a lone lead byte at the end
        {"\xC3\xC3\xA4", "\xC3&auml;"},
        {"plain & <ascii>", "plain & <ascii>"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UmlautsToHtml(c.in), c.out) << c.in;
}

TEST(HtmlPieces, ParagraphHeadingAndLineBreaks) {
    EXPECT_EQ(HtmlParagraph("Gr\xC3\xBC\xC3\x9F"
                            "e",
                            "Black", 12),
              "<p><font style = \"color:Black; font-size:12pt\">Gr&uuml;&szlig;e</font></p>");
    EXPECT_EQ(HtmlHeading("Pool", "White", 14), "<font style = \"color:White; font-size:14pt\"><b>Pool</b></font>");
    EXPECT_EQ(HtmlLineBreaks(-1), "");
    EXPECT_EQ(HtmlLineBreaks(0), "<BR>\r\n");
    EXPECT_EQ(HtmlLineBreaks(1), "<BR>\r\n<BR>\r\n");
}

TEST(HtmlPieces, TranslatedMarkupShowsLiterally) {
    // Catalogues lie outside the program: their texts must not become markup.
    EXPECT_EQ(HtmlParagraph("<b>&", "Black", 12),
              "<p><font style = \"color:Black; font-size:12pt\">&lt;b&gt;&amp;</font></p>");
    EXPECT_EQ(HtmlHeading("a\"b \xC3\xA4", "Black", 20),
              "<font style = \"color:Black; font-size:20pt\"><b>a&quot;b &auml;</b></font>");
}

TEST(IsDarkTheme, ComparesLuminanceOfTextAndBackground) {
    EXPECT_TRUE(IsDarkTheme({255, 255, 255}, {53, 53, 53}));
    EXPECT_FALSE(IsDarkTheme({0, 0, 0}, {239, 239, 239}));
    EXPECT_FALSE(IsDarkTheme({128, 128, 128}, {128, 128, 128}));  // equal counts as light
    // Green weighs most: pure green text on pure red ground is brighter.
    EXPECT_TRUE(IsDarkTheme({0, 255, 0}, {255, 0, 0}));
    EXPECT_FALSE(IsDarkTheme({0, 0, 255}, {255, 0, 0}));
    EXPECT_EQ(HelpTextColour(true), "White");
    EXPECT_EQ(HelpTextColour(false), "Black");
}

// The guide's markup as the About tab's golden file (about_en_light.html)
// shows it, here in a dark theme's colour: every piece in that one colour
// (the golden file has only Black), each text in its own place, and the
// Backups heading the same in every language.
TEST(HelpText, PiecesInOrderInOneColour) {
    HelpTexts t{"H", "P1", "P2", "FB", "P3", "Pool", "P4", "P5", "P6", "Idx", "P7"};
    const std::string html = HelpText(t, "White");
    const std::string expected =
        "<font style = \"color:White; font-size:20pt\"><b>H</b></font>"
        "<p><font style = \"color:White; font-size:12pt\">P1</font></p>"
        "<p><font style = \"color:White; font-size:12pt\">P2</font></p>"
        "<BR>\r\n<BR>\r\n"
        "<font style = \"color:White; font-size:14pt\"><b>FB</b></font>"
        "<p><font style = \"color:White; font-size:12pt\">P3</font></p>"
        "<BR>\r\n<BR>\r\n"
        "<font style = \"color:White; font-size:14pt\"><b>Pool</b></font>"
        "<p><font style = \"color:White; font-size:12pt\">P4</font></p>"
        "<p><font style = \"color:White; font-size:12pt\">P5</font></p>"
        "<BR>\r\n<BR>\r\n"
        "<font style = \"color:White; font-size:14pt\"><b>Backups:</b></font>"
        "<p><font style = \"color:White; font-size:12pt\">P6</font></p>"
        "<BR>\r\n<BR>\r\n"
        "<font style = \"color:White; font-size:14pt\"><b>Idx</b></font>"
        "<p><font style = \"color:White; font-size:12pt\">P7</font></p>";
    EXPECT_EQ(html, expected);
    EXPECT_EQ(html.find("Black"), std::string::npos);
    EXPECT_EQ(html.find("<html"), std::string::npos);
    EXPECT_EQ(html.find("<body"), std::string::npos);
}
