/*
 * Hands paths and addresses to the desktop's handlers through QDesktopServices: a path as a
 * local-file URL, an address only when it parses strictly and is https or mailto.
 */
#include "app/gui/qt_document_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/gui/qstring_bytes.h"

namespace app {

bool QtDocumentOpener::OpenPath(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(DisplayPath(path)));
}

bool QtDocumentOpener::OpenAddress(const std::string& address) {
    const QUrl url(TextOf(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace app
