#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// The string member "version" of the JSON object in `body` (UTF-8); empty
// when the body is no JSON object or has no such string member.
QString ParseVersionDocument(const QByteArray& body);

}  // namespace app
