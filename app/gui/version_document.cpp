/*
 * Reads the string member "version" from a JSON body, returning empty on anything else.
 */
#include "app/gui/version_document.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace app {

QString ParseVersionDocument(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse error or a top-level array returns empty early.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonValue version = document.object().value(QLatin1String("version"));
    return version.isString() ? version.toString() : QString();
}

}  // namespace app
