#pragma once
// A scripted stand-in for the document list the tag list, the pool and the
// metadata window read the selection from.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/gui/document_selection.h"

namespace app {

// The document list: rows of one folder, the selected ones and the current one.
class FakeDocumentList : public DocumentSelection {
public:
    std::string folder;
    std::vector<std::string> rows;  // full paths, in list order
    std::set<std::string> selected;
    std::string current;
    int refreshes = 0;

    void Show(const std::string& f, std::vector<std::string> paths) {
        folder = f;
        rows = std::move(paths);
        selected.clear();
        current.clear();
    }
    void Select(std::initializer_list<int> indexes) {
        selected.clear();
        for (int i : indexes) selected.insert(rows[size_t(i)]);
        current = rows[size_t(*indexes.begin())];
    }
    std::string currentFolder() const override { return folder; }
    std::vector<std::string> selectedPaths() const override {
        std::vector<std::string> out;
        for (const auto& r : rows)
            if (selected.count(r)) out.push_back(r);
        return out;
    }
    std::string currentPath() const override { return current; }
    void selectFirstIfNone() override {
        if (selected.empty() && !rows.empty()) {
            selected.insert(rows[0]);
            current = rows[0];
        }
    }
    void refreshAndReselect(const std::string& f, const std::vector<std::string>& paths,
                            const std::string& cur) override {
        ++refreshes;
        if (f != folder) return;
        selected.clear();
        for (const auto& p : paths)
            if (std::find(rows.begin(), rows.end(), p) != rows.end()) selected.insert(p);
        if (std::find(rows.begin(), rows.end(), cur) != rows.end()) current = cur;
    }
};

}  // namespace app
