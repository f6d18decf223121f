/*
 * Builds and reads the private drag payloads that pass between the tag pool and the tag list.
 * Every payload starts with this process's token and a newline. A pool-node payload then has the
 * node id in decimal, another newline and the text's bytes; a tag-entry payload has only the
 * entry's bytes. The Make functions write these layouts. The readers go through Payload, which
 * checks the format, the token and the separator. For pool nodes, PoolNode then splits the id from
 * the text.
 */
#include "app/gui/pool_drag.h"

#include <QMimeData>
#include <QUuid>

namespace app {

namespace {

// Payload: token, '\n', then the fields separated by '\n' (the last one may hold any byte).
std::optional<QByteArray> Payload(const QMimeData* mime, const char* type) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(type))) return std::nullopt;
    const QByteArray data = mime->data(QString::fromLatin1(type));
    const QByteArray& token = DragToken();
    // The length test comes first so that data[token.size()] is inside the data; a payload that is
    // only the token, or the token followed by anything other than a newline, is refused.
    if (data.size() <= token.size() || !data.startsWith(token) || data[token.size()] != '\n') return std::nullopt;
    return data.mid(token.size() + 1);
}

// The node's id and text of a pool-node drag.
std::optional<std::pair<uint64_t, QByteArray>> PoolNode(const QMimeData* mime) {
    const auto p = Payload(mime, kPoolNodeMimeType);
    if (!p) return std::nullopt;
    const qsizetype nl = p->indexOf('\n');
    // A result of -1 (no newline) and 0 (empty id) are both refused, so a text that is itself
    // empty still parses as long as the id is there.
    if (nl <= 0) return std::nullopt;
    bool ok = false;
    const qulonglong id = p->left(nl).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return std::make_pair(uint64_t(id), p->mid(nl + 1));
}

}  // namespace

const QByteArray& DragToken() {
    // A function-local static is made once, on the first call, so every drag of this process
    // shares one random token and a drag made by another process fails the startsWith test.
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

QMimeData* MakePoolNodeDrag(uint64_t nodeId, const std::string& text) {
    auto* mime = new QMimeData;
    // For id 42 and text "red" the bytes are the token, "\n42\n", then "red"; PoolNode finds the
    // first newline after the token, so newlines inside the text survive.
    QByteArray data = DragToken() + '\n' + QByteArray::number(qulonglong(nodeId)) + '\n';
    data.append(text.data(), qsizetype(text.size()));
    mime->setData(QString::fromLatin1(kPoolNodeMimeType), data);
    return mime;
}

QMimeData* MakeTagEntryDrag(const std::string& entry) {
    auto* mime = new QMimeData;
    QByteArray data = DragToken() + '\n';
    data.append(entry.data(), qsizetype(entry.size()));
    mime->setData(QString::fromLatin1(kTagEntryMimeType), data);
    return mime;
}

std::optional<uint64_t> PoolNodeOfDrag(const QMimeData* mime) {
    const auto node = PoolNode(mime);
    return node ? std::optional<uint64_t>(node->first) : std::nullopt;
}

std::optional<std::string> PoolTextOfDrag(const QMimeData* mime) {
    const auto node = PoolNode(mime);
    return node ? std::optional<std::string>(node->second.toStdString()) : std::nullopt;
}

std::optional<std::string> TagEntryOfDrag(const QMimeData* mime) {
    const auto p = Payload(mime, kTagEntryMimeType);
    return p ? std::optional<std::string>(p->toStdString()) : std::nullopt;
}

}  // namespace app
