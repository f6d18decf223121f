#pragma once

#include "app/core/document_opener.h"

namespace app {

// Opens through QDesktopServices: a path only as a local-file URL, never as a shell string.
class QtDocumentOpener : public DocumentOpener {
public:
    bool OpenPath(const std::string& path) override;
    bool OpenAddress(const std::string& address) override;
};

}  // namespace app
