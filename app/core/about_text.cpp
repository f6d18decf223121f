/*
 * Builds the About tab's HTML guide from translated texts. Each piece of text is escaped, its
 * umlauts are turned into entities, and it is wrapped in a font element carrying a colour and a
 * point size. HelpText strings the headings, paragraphs and line breaks together in a fixed order.
 * The colour comes from HelpTextColour, chosen by comparing the luminance of the window text with
 * that of the window background.
 */
#include "app/core/about_text.h"

namespace app {

namespace {

// Weighted sum of the channels, from 0 to 255; white gives 0.3·255 + 0.59·255 + 0.11·255 = 255.
double Luminance(Rgb c) { return 0.3 * c.red + 0.59 * c.green + 0.11 * c.blue; }

// The HTML form of a text: escaped first, then the umlauts (whose entities
// must not be escaped again).
std::string HtmlText(std::string_view Text) { return UmlautsToHtml(EscapeHtml(Text)); }

// Opens a font element with Colour and Pt inserted unescaped, so FontStyle("Black", 12) gives
// <font style = "color:Black; font-size:12pt">; the caller closes it with </font>.
std::string FontStyle(std::string_view Colour, int Pt) {
    std::string s = "<font style = \"color:";
    s += Colour;
    s += "; font-size:";
    s += std::to_string(Pt);
    s += "pt\">";
    return s;
}

}  // namespace

bool IsDarkTheme(Rgb windowText, Rgb window) { return Luminance(windowText) > Luminance(window); }

std::string_view HelpTextColour(bool darkTheme) { return darkTheme ? "White" : "Black"; }

std::string UmlautsToHtml(std::string_view S) {
    std::string out;
    out.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        // Only a lead byte 0xC3 with a byte after it is checked; a 0xC3 that ends the text is
        // copied as it is.
        if (static_cast<unsigned char>(S[i]) == 0xC3 && i + 1 < S.size()) {
            const char* entity = nullptr;
            switch (static_cast<unsigned char>(S[i + 1])) {
                case 0x84: entity = "&Auml;"; break;
                case 0x96: entity = "&Ouml;"; break;
                case 0x9C: entity = "&Uuml;"; break;
                case 0x9F: entity = "&szlig;"; break;
                case 0xA4: entity = "&auml;"; break;
                case 0xB6: entity = "&ouml;"; break;
                case 0xBC: entity = "&uuml;"; break;
                default: break;
            }
            if (entity) {
                out += entity;
                // Skips the second byte, which the entity has already replaced.
                ++i;
                continue;
            }
        }
        out += S[i];
    }
    return out;
}

std::string EscapeHtml(std::string_view S) {
    std::string out;
    out.reserve(S.size());
    for (char c : S) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string HtmlParagraph(std::string_view Text, std::string_view Colour, int Pt) {
    return "<p>" + FontStyle(Colour, Pt) + HtmlText(Text) + "</font></p>";
}

std::string HtmlHeading(std::string_view Text, std::string_view Colour, int Pt) {
    return FontStyle(Colour, Pt) + "<b>" + HtmlText(Text) + "</b></font>";
}

std::string HtmlLineBreaks(int N) {
    std::string out;
    // The loop runs from 0 to N inclusive, so N = 1 gives two breaks and N = -1 gives none.
    for (int i = 0; i <= N; ++i) out += "<BR>\r\n";
    return out;
}

std::string HelpText(const HelpTexts& t, std::string_view Colour) {
    // The main heading is 20 pt, the section headings 14 pt and the paragraphs 12 pt; each section
    // is set off by HtmlLineBreaks(1), which gives two breaks.
    std::string html = HtmlHeading(t.howToUse, Colour, 20);
    html += HtmlParagraph(t.readsAndWrites, Colour, 12);
    html += HtmlParagraph(t.supportedFiles, Colour, 12);
    html += HtmlLineBreaks(1);
    html += HtmlHeading(t.fileBrowser, Colour, 14);
    html += HtmlParagraph(t.firstSelectRoot, Colour, 12);
    html += HtmlLineBreaks(1);
    html += HtmlHeading(t.poolOfTags, Colour, 14);
    html += HtmlParagraph(t.createYourPool, Colour, 12);
    html += HtmlParagraph(t.encryptedPdf, Colour, 12);
    html += HtmlLineBreaks(1);
    html += HtmlHeading("Backups:", Colour, 14);  // the same word in every language
    html += HtmlParagraph(t.chooseBackups, Colour, 12);
    html += HtmlLineBreaks(1);
    html += HtmlHeading(t.indexAndFind, Colour, 14);
    html += HtmlParagraph(t.findDocuments, Colour, 12);
    return html;
}

}  // namespace app
