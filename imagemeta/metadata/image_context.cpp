/*
 * Keeps up to kMaxWarnings messages, then one closing note; any message after that is dropped.
 */
#include "imagemeta/metadata/image_context.h"

namespace imagemeta {

void ImageContext::AddWarning(const std::string& msg) {
    if (Warnings.size() < kMaxWarnings)
        Warnings.push_back(msg);
    else if (Warnings.size() == kMaxWarnings)
        Warnings.push_back("Further warnings were not recorded.");
}

}  // namespace imagemeta
