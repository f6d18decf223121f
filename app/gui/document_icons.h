#pragma once
// The images of the window: one for each kind of document in the document
// list, the folder of the folder tree, and the program's own. Each comes from
// the desktop's icon theme by its freedesktop name; the program's own
// drawings stand in on a desktop whose theme has none.

#include <QIcon>
#include <QStringList>

#include "app/core/list_documents.h"

namespace app {

QIcon DocumentIcon(DocumentKind kind);
QIcon FolderIcon();
QIcon ApplicationIcon();

// The names asked of the theme for a kind, the most specific first.
QStringList DocumentIconNames(DocumentKind kind);
// The program's own drawing of a kind (a resource path).
QString OwnDocumentIconPath(DocumentKind kind);

}  // namespace app
