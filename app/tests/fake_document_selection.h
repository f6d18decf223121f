#pragma once
// A document selection for window tests: the selected paths are set by the test.

#include <string>
#include <vector>

#include "app/gui/document_selection.h"

namespace app {

class FakeDocumentSelection : public DocumentSelection {
public:
    std::string currentFolder() const override { return folder; }
    std::vector<std::string> selectedPaths() const override { return selected; }
    std::string currentPath() const override { return selected.empty() ? std::string() : selected.front(); }
    void selectFirstIfNone() override {}
    void refreshAndReselect(const std::string&, const std::vector<std::string>&, const std::string&) override {
        ++refreshes;
    }

    std::string folder;
    std::vector<std::string> selected;
    int refreshes = 0;
};

}  // namespace app
