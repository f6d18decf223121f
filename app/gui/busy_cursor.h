#pragma once
// The wait cursor while something runs, restored however it ends: over the
// whole program (a run of the status bar), or over one widget only, so that
// a dialog the work opens keeps its own cursor (the metadata command).

class QWidget;

namespace app {

class BusyCursor {
public:
    // Over the whole program.
    BusyCursor();
    // Over `widget` only; null: no cursor at all.
    explicit BusyCursor(QWidget* widget);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    QWidget* widget_ = nullptr;
    bool program_ = false;
};

}  // namespace app
