#pragma once
// Completes the tag typed into a line edit from a list of known tags: the
// added part is selected, so typing on replaces it. Backspace and Delete do
// not complete (a completion would undo the deletion); the next key does.
// Only typing completes: a text set by the program does not.

#include <QLineEdit>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace app {

class TagCompleter : public QObject {
    Q_OBJECT

public:
    // Watches `edit` and lives as long as it does.
    explicit TagCompleter(QLineEdit* edit);

    // The candidates, in the order in which they are tried.
    void setCandidates(std::vector<std::string> candidates) { candidates_ = std::move(candidates); }
    // Or asks for them at each completion (they follow the index).
    void setCandidateSource(std::function<std::vector<std::string>()> source) { source_ = std::move(source); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete(const QString& text);

    QLineEdit* edit_;
    std::vector<std::string> candidates_;
    std::function<std::vector<std::string>()> source_;
    bool allowed_ = false;  // the last key typed was neither Backspace nor Delete
};

}  // namespace app
