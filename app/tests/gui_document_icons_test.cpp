// The images of the document list and the folder tree: the icon theme's by
// their freedesktop names, the program's own drawings where it has none.

#include "app/gui/document_icons.h"

#include <gtest/gtest.h>
#include <QIcon>
#include <QImage>
#include <set>

#include "app/tests/gui_window_fixture.h"

using namespace app;
using app::testing::WindowFixture;

namespace {

constexpr DocumentKind kKinds[] = {DocumentKind::Pdf, DocumentKind::Docx, DocumentKind::Xlsx, DocumentKind::Pptx,
                                   DocumentKind::Odt, DocumentKind::Ods,  DocumentKind::Odp,  DocumentKind::Odg,
                                   DocumentKind::Jpg, DocumentKind::Mp3};

QByteArray Pixels(const QIcon& icon) {
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// An icon theme of its own for the test, holding only application-pdf and folder.
struct SmallTheme {
    testing_support::TempDir dir;
    QStringList paths = QIcon::themeSearchPaths();
    QString name = QIcon::themeName();
    SmallTheme() {
        const std::string theme = dir.file("small");
        platform::ForceDirectories(theme + "/scalable/mimetypes");
        platform::ForceDirectories(theme + "/scalable/places");
        testing_support::WriteText(theme + "/index.theme",
                                   "[Icon Theme]\nName=small\nDirectories=scalable/mimetypes,scalable/places\n\n"
                                   "[scalable/mimetypes]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n\n"
                                   "[scalable/places]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        const std::string square =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"><rect width=\"32\" height=\"32\" "
            "fill=\"#00ff00\"/></svg>\n";
        testing_support::WriteText(theme + "/scalable/mimetypes/application-pdf.svg", square);
        testing_support::WriteText(theme + "/scalable/places/folder.svg", square);
        QIcon::setThemeSearchPaths({QString::fromStdString(dir.path())});
        QIcon::setThemeName(QStringLiteral("small"));
    }
    ~SmallTheme() {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    }
};

}  // namespace

// Without a theme: ten different drawings, one per kind, and the folder's.
TEST(DocumentIcons, EachKindHasAnImageOfItsOwn) {
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none-at-all"));
    std::set<QByteArray> images;
    for (DocumentKind kind : kKinds) {
        const QIcon icon = DocumentIcon(kind);
        ASSERT_FALSE(icon.isNull()) << int(kind);
        ASSERT_FALSE(icon.pixmap(32, 32).isNull()) << "the drawing is not rendered: " << int(kind);
        images.insert(Pixels(icon));
        EXPECT_EQ(DocumentIconNames(kind).size(), 2) << int(kind);
    }
    EXPECT_EQ(images.size(), 10u);
    EXPECT_FALSE(FolderIcon().pixmap(32, 32).isNull());
    EXPECT_FALSE(ApplicationIcon().pixmap(64, 64).isNull());
    EXPECT_EQ(images.count(Pixels(FolderIcon())), 0u);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(name);
}

// A theme that has an image wins; kinds it lacks keep the program's drawings.
TEST(DocumentIcons, TheThemesImagesComeFirst) {
    SmallTheme theme;
    EXPECT_EQ(DocumentIcon(DocumentKind::Pdf).name(), "application-pdf");
    EXPECT_EQ(FolderIcon().name(), "folder");
    EXPECT_EQ(DocumentIcon(DocumentKind::Docx).name(), "");
    EXPECT_EQ(Pixels(DocumentIcon(DocumentKind::Docx)), Pixels(QIcon(OwnDocumentIconPath(DocumentKind::Docx))));
}

// The Organize tab shows each document with its kind's image and the folders
// with the folder image, in a file manager's order.
TEST(DocumentIcons, TheOrganizeTabShowsThemAndFoldersInNaturalOrder) {
    WindowFixture f;
    for (const char* folder : {"Year10", "Year2", "year1", "Year19"}) platform::ForceDirectories(f.root + folder);
    const char* names[] = {"a.pdf", "b.docx", "c.xlsx", "d.pptx", "e.odt", "f.ods", "g.odp", "h.odg", "i.jpg", "j.mp3"};
    for (const char* n : names) f.Put(n);
    f.Settings();
    f.Open();
    QTreeWidgetItem* top = f.Tree().topLevelItem(0);
    std::vector<std::string> folders;
    for (int i = 0; i < top->childCount(); ++i) {
        folders.push_back(top->child(i)->text(0).toStdString());
        EXPECT_FALSE(top->child(i)->icon(0).isNull());
    }
    EXPECT_EQ(folders, (std::vector<std::string>{"year1", "Year2", "Year10", "Year19"}));
    EXPECT_FALSE(top->icon(0).isNull());
    ASSERT_EQ(f.List().topLevelItemCount(), 10);
    for (int i = 0; i < 10; ++i) {
        QTreeWidgetItem* row = f.List().topLevelItem(i);
        EXPECT_EQ(row->text(0).toStdString(), names[i]);
        EXPECT_EQ(Pixels(row->icon(0)), Pixels(DocumentIcon(kKinds[i]))) << names[i];
    }
}
