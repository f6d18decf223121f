#pragma once
// The drags between the tag pool and the tag list of the selected documents.
// Each carries a private MIME type and a token of this process, so a drag
// from another program (or another Morvel) is refused. Texts travel as their
// bytes, unchanged.
//
// - A pool node: its id and its text. The tag list accepts exactly this drag
//   (PoolTextOfDrag) and adds the text, trimmed, to the selected documents.
// - A tag-list entry: its text. The pool accepts it over a category when no
//   node has that text yet.

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>

class QMimeData;

namespace app {

inline constexpr char kPoolNodeMimeType[] = "application/x-morvel-pool-node";
inline constexpr char kTagEntryMimeType[] = "application/x-morvel-tag-entry";

// Random per process.
const QByteArray& DragToken();

QMimeData* MakePoolNodeDrag(uint64_t nodeId, const std::string& text);
QMimeData* MakeTagEntryDrag(const std::string& entry);

// Null unless `mime` is a pool-node drag of this process.
std::optional<uint64_t> PoolNodeOfDrag(const QMimeData* mime);
std::optional<std::string> PoolTextOfDrag(const QMimeData* mime);
// Null unless `mime` is a tag-list drag of this process.
std::optional<std::string> TagEntryOfDrag(const QMimeData* mime);

}  // namespace app
