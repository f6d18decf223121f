#pragma once
// The About tab's user guide as HTML: a sequence of font elements, paragraphs
// and line breaks (no html, head or body element), built from the interface's
// translated texts and coloured for the light or the dark theme.

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The translated texts of the guide, in the order they appear.
struct HelpTexts {
    std::string howToUse;         // main heading
    std::string readsAndWrites;   // paragraph
    std::string supportedFiles;   // paragraph
    std::string fileBrowser;      // heading
    std::string firstSelectRoot;  // paragraph
    std::string poolOfTags;       // heading
    std::string createYourPool;   // paragraph
    std::string encryptedPdf;     // paragraph
    std::string chooseBackups;    // paragraph
    std::string indexAndFind;     // heading
    std::string findDocuments;    // paragraph
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

// True when the window text is brighter than the window background
// (luminance 0.3 R + 0.59 G + 0.11 B); equal luminance counts as light.
bool IsDarkTheme(Rgb windowText, Rgb window);

// The guide's text colour: "White" in a dark theme, otherwise "Black".
std::string_view HelpTextColour(bool darkTheme);

// Replaces the UTF-8 forms of ä ö ü Ä Ö Ü ß by their HTML entities; every
// other byte, including the rest of a multi-byte character, is kept.
std::string UmlautsToHtml(std::string_view S);

// "<", ">", "&" and '"' as entities, so a text shows literally in HTML.
std::string EscapeHtml(std::string_view S);

// <p><font style = "color:Colour; font-size:Ptpt">Text</font></p>; Text is
// escaped and its umlauts become entities, Colour and Pt go in as they are.
std::string HtmlParagraph(std::string_view Text, std::string_view Colour, int Pt);
// <font style = "color:Colour; font-size:Ptpt"><b>Text</b></font>, Text as above.
std::string HtmlHeading(std::string_view Text, std::string_view Colour, int Pt);
// "<BR>\r\n" N + 1 times; nothing for a negative N.
std::string HtmlLineBreaks(int N);

// The whole guide in the given colour.
std::string HelpText(const HelpTexts& texts, std::string_view Colour);

}  // namespace app
