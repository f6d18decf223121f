#pragma once
// What a run did, in one line for the status bar, where it stays until the
// next command: a tag run's documents changed, unchanged, failed and (after
// a Cancel) not reached; a rebuild's documents indexed and not read, or where
// it was cancelled. Templates the window translates through the TranslateFn
// it passes (context kWriteOutcomeContext).

#include <cstddef>
#include <string>

#include "app/core/catalog_rebuild.h"
#include "app/core/tag_pipeline.h"
#include "app/core/write_outcome_text.h"

namespace app {

// The report of a tag run over `Documents` documents, for example
// "Tags updated: 183 file(s) changed, 2817 unchanged, 0 failed." or, after a
// Cancel, "Tag update cancelled: 12 file(s) changed, 3 unchanged, 0 failed,
// 2985 not reached."
std::string TagRunReport(const TagUpdateResult& result, size_t Documents, const TranslateFn& tr = Untranslated);

// How a rebuild ended.
enum class RebuildEnd { Built, Cancelled, Failed };

// The report of a rebuild: "Index for %s files built in %s seconds." (with
// the files that could not be read counted after it), "Index build cancelled
// after %s files." or, when it ended on an error, that the index could not be
// built. `DecimalPoint` writes the seconds.
std::string RebuildReport(const RebuildResult& result, RebuildEnd end, char DecimalPoint,
                          const TranslateFn& tr = Untranslated);

}  // namespace app
