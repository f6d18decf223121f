/*
 * Checks the About tab's guide: in English with the style's standard palette its HTML must equal a
 * stored golden file byte for byte, and a translated text holding markup characters must show as
 * literal text, then change back once the translator is removed.
 */
#include "app/gui/about_tab.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QStyle>
#include <QTextBrowser>
#include <QTranslator>

#include "testing/temp_dir.h"

using namespace app;

namespace {

// A catalogue that puts markup into one text of the guide.
class MarkupTranslator : public QTranslator {
public:
    // Answers only the one guide text in the AboutTab context; the empty result for every other
    // text leaves that text untranslated.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QByteArray(context) == "app::AboutTab" && QByteArray(source) == "Pool of tags:")
            return QStringLiteral("<b>& \u00e4 \u00e9");
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

TEST(AboutTab, EnglishLightGuideAsGolden) {
    // The standard palette fixes the colours the guide is built with, so the light golden file
    // applies.
    QApplication::setPalette(QApplication::style()->standardPalette());
    AboutTab about;
    const auto golden = testing_support::ReadBytes(std::string(MORVEL_TEST_DATA) + "/about_en_light.html");
    EXPECT_EQ(about.html(), std::string(golden.begin(), golden.end()));
    EXPECT_FALSE(about.browser()->openLinks());
    EXPECT_FALSE(about.browser()->openExternalLinks());
    EXPECT_TRUE(about.browser()->isReadOnly());
    EXPECT_TRUE(about.browser()->toPlainText().startsWith("How to use this app"));
}

TEST(AboutTab, TranslatedMarkupShowsLiterally) {
    AboutTab about;
    MarkupTranslator translator;
    QApplication::installTranslator(&translator);
    QApplication::processEvents();  // LanguageChange rebuilds the guide
    // The translated text must appear escaped, not as markup.
    EXPECT_NE(about.html().find("<b>&lt;b&gt;&amp; &auml; \xC3\xA9</b>"), std::string::npos) << about.html();
    EXPECT_TRUE(about.browser()->toPlainText().contains(QStringLiteral("<b>& \u00e4 \u00e9")));
    QApplication::removeTranslator(&translator);
    QApplication::processEvents();
    EXPECT_FALSE(about.browser()->toPlainText().contains(QStringLiteral("<b>&")));
    EXPECT_TRUE(about.browser()->toPlainText().contains(QStringLiteral("Pool of tags:")));
}
