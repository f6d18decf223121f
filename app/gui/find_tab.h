#pragma once
// The tab "Find": a search by tag or part of a path, a category box, the
// filter dialog, and the result grid with its actions (open the document,
// open its folder, go to its folder on the Organize tab).

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/core/document_opener.h"
#include "app/core/prompter.h"
#include "app/index/catalog.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace app {

class FilterDialog;
class ResultModel;
class RunHost;
class Session;
class TagCompleter;

class FindTab : public QWidget {
    Q_OBJECT

public:
    // `host` shows the status text; `rootFolder` gives the root folder of the
    // collection, below which navigating is allowed.
    FindTab(Session& session, RunHost& host, Prompter& prompter, DocumentOpener& opener,
            std::function<std::string()> rootFolder, QWidget* parent = nullptr);
    ~FindTab() override;

    // Empties the grid (after a rebuild of the index): no row is left.
    void clearResults();
    // Refills the category box (the pool's categories); runs no search.
    void setCategories(const std::vector<std::string>& categories);
    // Column titles from the first column on (the program sets the first
    // three per language).
    void setColumnTitles(const QStringList& titles);

    // Runs the search of the text in the search box (nothing for an empty text).
    void search();
    // Shows the documents of a category.
    void searchCategory(const QString& category);
    // Opens the filter dialog; it filters when it closes.
    void openFilter();

    // The full path of the result row the grid's cursor is on; "" for none.
    std::string currentResultPath() const;

    ResultModel* resultModel() const { return model_; }
    FilterDialog* filterDialog() const { return filterDialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

signals:
    // Show this folder on the Organize tab: the folder tree goes to it and the
    // document list reloads. `folderPath` is for display; `folderBytes` is the
    // exact path (paths need not be UTF-8). Both end in "/".
    void navigateRequested(const QString& folderPath, const QByteArray& folderBytes);

private:
    // The constructor's steps: the widgets, their layout, the commands.
    void buildSearchBar();
    void buildResultView();
    void buildResultActions();
    void buildLayout();
    void connectCommands();
    // Sets the tab's texts in the current language.
    void retranslate();
    void showResults(std::vector<std::string> paths, qint64 startedNs);
    void applyFilter();
    const std::string* currentPath() const;
    void openDocument();
    void openFolder();
    void navigate();
    void openDocumentAtRow(int row);
    void reportFailure(int failure, const std::string& path, bool folder);

    Session& session_;
    Prompter& prompter_;
    DocumentOpener& opener_;
    RunHost& host_;
    std::function<std::string()> rootFolder_;

    QLabel* searchLabel_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    TagCompleter* completer_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QComboBox* categoryBox_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QTableView* resultView_ = nullptr;
    ResultModel* model_ = nullptr;
    QMenu* resultMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* navigateAction_ = nullptr;
    QAction* folderAction_ = nullptr;
    FilterDialog* filterDialog_ = nullptr;
};

}  // namespace app
