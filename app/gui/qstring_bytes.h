#pragma once
// The one crossing between Qt's texts and the bytes the core works on. Texts
// (tags, messages, settings, addresses) are UTF-8; paths are the file
// system's bytes, which need not be UTF-8, and cross as Qt decodes and
// encodes file names.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace app {

// UTF-8 bytes as a text, and a text as UTF-8 bytes.
inline QString TextOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
inline std::string BytesOf(const QString& text) { return text.toUtf8().toStdString(); }

// A path's bytes as a text to show, and a text typed or chosen as a path's bytes.
inline QString DisplayPath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}
inline std::string PathOf(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace app
