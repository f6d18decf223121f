/*
 * One table gives each document kind a resource name and two theme names. DocumentIconNames and
 * OwnDocumentIconPath read it. DocumentIcon tries the theme names in order before the resource
 * drawing and caches the result per kind until the theme name changes. The folder and application
 * icons follow the same theme-or-resource rule without a cache.
 */
#include "app/gui/document_icons.h"

#include <QApplication>
#include <QStyle>
#include <array>

namespace app {

namespace {

struct KindImages {
    DocumentKind kind;
    const char* own;       // the program's drawing in the resources
    const char* specific;  // the theme's name of the file type
    const char* generic;   // the theme's name of the kind of content
};

// Ten rows; a kind missing here gets "text-x-generic" from DocumentIconNames and the style's file
// icon from DocumentIcon.
constexpr std::array<KindImages, 10> kImages{{
    {DocumentKind::Pdf, "pdf", "application-pdf", "x-office-document"},
    {DocumentKind::Docx, "docx", "application-vnd.openxmlformats-officedocument.wordprocessingml.document",
     "x-office-document"},
    {DocumentKind::Xlsx, "xlsx", "application-vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     "x-office-spreadsheet"},
    {DocumentKind::Pptx, "pptx", "application-vnd.openxmlformats-officedocument.presentationml.presentation",
     "x-office-presentation"},
    {DocumentKind::Odt, "odt", "application-vnd.oasis.opendocument.text", "x-office-document"},
    {DocumentKind::Ods, "ods", "application-vnd.oasis.opendocument.spreadsheet", "x-office-spreadsheet"},
    {DocumentKind::Odp, "odp", "application-vnd.oasis.opendocument.presentation", "x-office-presentation"},
    {DocumentKind::Odg, "odg", "application-vnd.oasis.opendocument.graphics", "x-office-drawing"},
    {DocumentKind::Jpg, "jpg", "image-jpeg", "image-x-generic"},
    {DocumentKind::Mp3, "mp3", "audio-mpeg", "audio-x-generic"},
}};

// Linear search; null for a kind without a row, which each caller turns into its own default.
const KindImages* ImagesOf(DocumentKind kind) {
    for (const KindImages& k : kImages)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The first of the theme's names it has, else the program's drawing.
QIcon ThemedOr(const QStringList& names, const QString& own) {
    for (const QString& name : names)
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return QIcon(own);
}

}  // namespace

QStringList DocumentIconNames(DocumentKind kind) {
    const KindImages* k = ImagesOf(kind);
    if (!k) return {QStringLiteral("text-x-generic")};
    return {QString::fromLatin1(k->specific), QString::fromLatin1(k->generic)};
}

QString OwnDocumentIconPath(DocumentKind kind) {
    const KindImages* k = ImagesOf(kind);
    // e.g. Pdf gives ":/icons/pdf.svg"; an empty path tells DocumentIcon to use the style's
    // standard file icon.
    return k ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(k->own)) : QString();
}

QIcon DocumentIcon(DocumentKind kind) {
    // Looked up once per kind and theme: a long list asks for every row.
    static std::array<QIcon, 11> icons;
    static QString themeOfIcons;
    // A change of theme name empties the cache, so every icon is looked up again in the new theme.
    if (themeOfIcons != QIcon::themeName()) {
        icons = {};
        themeOfIcons = QIcon::themeName();
    }
    const size_t at = static_cast<size_t>(kind);
    // The cache is indexed by the kind's enum value; a value past its eleven slots gets a null
    // icon.
    if (at >= icons.size()) return {};
    // A null slot means not yet looked up.
    if (icons[at].isNull()) {
        const QString own = OwnDocumentIconPath(kind);
        icons[at] = own.isEmpty() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon)
                                  : ThemedOr(DocumentIconNames(kind), own);
    }
    return icons[at];
}

// Not cached: each call asks the theme again.
QIcon FolderIcon() { return ThemedOr({QStringLiteral("folder")}, QStringLiteral(":/icons/folder.svg")); }

QIcon ApplicationIcon() { return ThemedOr({QStringLiteral("morvel")}, QStringLiteral(":/icons/morvel.svg")); }

}  // namespace app
