/*
 * Runs the Find tab. A tag or file-name search, a category search and the filter dialog each
 * produce a list of document paths. showResults() turns that list into rows of the result grid and
 * puts the count and the time taken in the status bar. Every user command runs inside Guarded with
 * the prompter. The grid's menu and shortcuts act on the current result row: they open the
 * document, open its folder in the file manager, or, once CheckNavigate allows it, emit
 * navigateRequested with the row's folder. reportFailure() turns the failures of these actions
 * into messages.
 */
#include "app/gui/find_tab.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/find_filter.h"
#include "app/core/find_search.h"
#include "app/core/result_actions.h"
#include "app/core/result_rows.h"
#include "app/core/session.h"
#include "app/gui/filter_dialog.h"
#include "app/gui/interface_language.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/result_model.h"
#include "app/gui/run_host.h"
#include "app/gui/slot_guard.h"
#include "app/gui/tag_completer.h"

namespace app {

namespace {

qint64 nowNs() {
    // One clock is started on the first call and shared by every later call, so only the
    // difference between two results means anything.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.nsecsElapsed();
}

}  // namespace

FindTab::FindTab(Session& session, RunHost& host, Prompter& prompter, DocumentOpener& opener,
                 std::function<std::string()> rootFolder, QWidget* parent)
        : QWidget(parent),
          session_(session),
          prompter_(prompter),
          opener_(opener),
          host_(host),
          rootFolder_(std::move(rootFolder)) {
    setObjectName(QStringLiteral("FindTab"));
    buildSearchBar();
    buildResultView();
    buildResultActions();
    // The dialog is made before connectCommands(), which connects its finished signal.
    filterDialog_ = new FilterDialog(this);
    buildLayout();
    retranslate();
    connectCommands();
}

// The search field with its completer and button, the category box and the
// filter button.
void FindTab::buildSearchBar() {
    searchLabel_ = new QLabel(this);
    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("searchEdit"));
    searchEdit_->setMinimumWidth(120);
    searchEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchLabel_->setBuddy(searchEdit_);
    completer_ = new TagCompleter(searchEdit_);
    // The candidates come from a function rather than a fixed list, so each call reads the tags of
    // the session's catalog as it stands then.
    completer_->setCandidateSource([this] { return TagsInIdOrder(session_.catalog()); });
    searchButton_ = new QToolButton(this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    // The theme's find icon is used when the platform theme has one, and a standard style icon
    // otherwise.
    searchButton_->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));

    categoryLabel_ = new QLabel(this);
    categoryBox_ = new QComboBox(this);
    categoryBox_->setObjectName(QStringLiteral("categoryBox"));
    categoryBox_->setEditable(false);
    categoryBox_->setMinimumWidth(120);
    categoryBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    categoryBox_->setMinimumContentsLength(16);
    categoryLabel_->setBuddy(categoryBox_);

    filterButton_ = new QPushButton(this);
    filterButton_->setObjectName(QStringLiteral("filterButton"));
    filterButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

// The result grid: whole rows, sortable, columns by content.
void FindTab::buildResultView() {
    model_ = new ResultModel(this);
    resultView_ = new QTableView(this);
    resultView_->setObjectName(QStringLiteral("resultView"));
    resultView_->setModel(model_);
    resultView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultView_->setSelectionMode(QAbstractItemView::SingleSelection);
    resultView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultView_->setSortingEnabled(true);
    // A sort column of -1 means no sorting: rows keep the order they are given until the user
    // clicks a header.
    resultView_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    resultView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    resultView_->horizontalHeader()->setStretchLastSection(true);
    // Start with room by content: paths and tags are long, dates short. The
    // columns keep these proportions as the grid grows or shrinks.
    const int unit = resultView_->fontMetrics().averageCharWidth() * 4;
    // With an average character width of 7 pixels the unit is 28, so the first column starts 140
    // pixels wide and the second 196.
    const int weights[kResultColumns] = {5, 7, 3, 6, 3, 3};
    for (int i = 0; i < kResultColumns; ++i) resultView_->horizontalHeader()->resizeSection(i, weights[i] * unit);
    resultView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one line of text plus 6 pixels, which fits the unwrapped cells
    // set below.
    resultView_->verticalHeader()->setDefaultSectionSize(resultView_->fontMetrics().height() + 6);
    resultView_->verticalHeader()->hide();
    resultView_->setWordWrap(false);
    // Whole rows are chosen: Tab leaves the grid instead of walking its cells.
    resultView_->setTabKeyNavigation(false);
    resultView_->setCornerButtonEnabled(false);
    resultView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Resizes of the viewport reach eventFilter(), which spreads the new width over the columns.
    resultView_->viewport()->installEventFilter(this);
}

void FindTab::buildResultActions() {
    // The actions sit on the grid, so their keys work while it has the focus.
    openAction_ = new QAction(resultView_);
    // Both Return keys count: Ctrl+Return on the main keyboard and Ctrl+Enter on the keypad.
    openAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    navigateAction_ = new QAction(resultView_);
    navigateAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    folderAction_ = new QAction(resultView_);
    folderAction_->setShortcut(QKeySequence(Qt::Key_F5));
    for (QAction* a : {openAction_, navigateAction_, folderAction_}) {
        // WidgetWithChildrenShortcut limits each key to the grid and its children, so the same
        // keys elsewhere in the window are left alone.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        resultView_->addAction(a);
    }
    resultMenu_ = new QMenu(this);
    resultMenu_->setObjectName(QStringLiteral("resultMenu"));
    resultMenu_->addAction(openAction_);
    resultMenu_->addAction(navigateAction_);
    resultMenu_->addSeparator();
    resultMenu_->addAction(folderAction_);
}

void FindTab::buildLayout() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(searchLabel_);
    bar->addWidget(searchEdit_, 2);
    bar->addWidget(searchButton_);
    bar->addSpacing(16);
    bar->addWidget(categoryLabel_);
    bar->addWidget(categoryBox_);
    bar->addStretch(3);
    bar->addWidget(filterButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(resultView_, 1);
}

void FindTab::connectCommands() {
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { Guarded(prompter_, [this] { search(); }); });
    connect(searchButton_, &QToolButton::clicked, this, [this] { Guarded(prompter_, [this] { search(); }); });
    // activated is emitted only when the user picks an item, not when setCategories() changes the
    // current item, so refreshing the categories never starts a search.
    connect(categoryBox_, &QComboBox::activated, this,
            [this](int index) { Guarded(prompter_, [&] { searchCategory(categoryBox_->itemText(index)); }); });
    connect(filterButton_, &QPushButton::clicked, this, [this] { Guarded(prompter_, [this] { openFilter(); }); });
    // finished is emitted however the dialog closes (OK, Esc or the close box), so the filter is
    // applied in each case.
    connect(filterDialog_, &QDialog::finished, this, [this] { Guarded(prompter_, [this] { applyFilter(); }); });
    connect(openAction_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { openDocument(); }); });
    connect(navigateAction_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { navigate(); }); });
    connect(folderAction_, &QAction::triggered, this, [this] { Guarded(prompter_, [this] { openFolder(); }); });
    connect(resultView_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded(prompter_, [&] { openDocumentAtRow(index.row()); }); });
    connect(resultView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu opens only when there are results. pos is in the viewport's coordinates and is
        // mapped from there to the screen.
        if (model_->rowCount() > 0) resultMenu_->popup(resultView_->viewport()->mapToGlobal(pos));
    });
}

FindTab::~FindTab() = default;

void FindTab::retranslate() {
    searchLabel_->setText(tr("Tag or part of file name:"));
    searchButton_->setText(tr("Search"));
    searchButton_->setToolTip(tr("Search"));
    searchButton_->setAccessibleName(tr("Search"));
    categoryLabel_->setText(tr("Category:"));
    categoryBox_->view()->setAccessibleName(tr("Categories"));
    filterButton_->setText(tr("Filter"));
    resultView_->setAccessibleName(tr("Results"));
    openAction_->setText(tr("Open Document (double click)"));
    navigateAction_->setText(tr("Navigate to organizer"));
    folderAction_->setText(tr("Open location in file manager"));
    // The first three titles are the program's own (setColumnTitles).
    model_->retranslate();
}

void FindTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

bool FindTab::eventFilter(QObject* watched, QEvent* event) {
    // The columns share the grid's width in the proportions they have (the
    // user may resize them); the last one takes what is left.
    if (watched == resultView_->viewport() && event->type() == QEvent::Resize) {
        // Sections of 140, 196, 84, 168, 84 and 84 pixels total 756; a viewport 1512 pixels wide
        // doubles the first five to 280, 392, 168, 336 and 168, and the last section stretches
        // over the rest. Integer division rounds each width down.
        QHeaderView* header = resultView_->horizontalHeader();
        int total = 0;
        for (int i = 0; i < kResultColumns; ++i) total += header->sectionSize(i);
        const int width = resultView_->viewport()->width();
        // A zero total would divide by zero and a zero width would collapse every column, so
        // nothing is resized in either case.
        if (total > 0 && width > 0)
            for (int i = 0; i < kResultColumns - 1; ++i)
                header->resizeSection(i, header->sectionSize(i) * width / total);
    }
    // The resize is not consumed here, so the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

void FindTab::clearResults() { model_->clear(); }

void FindTab::setCategories(const std::vector<std::string>& categories) {
    // The chosen category is kept by its exact text. If that text is still in the new list it
    // stays chosen; otherwise findText gives -1 and no category is shown as chosen.
    const QString current = categoryBox_->currentText();
    categoryBox_->clear();
    for (const auto& c : categories) categoryBox_->addItem(TextOf(c));
    categoryBox_->setCurrentIndex(categoryBox_->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void FindTab::setColumnTitles(const QStringList& titles) { model_->setColumnTitles(titles); }

void FindTab::search() {
    const std::string text = BytesOf(searchEdit_->text());
    // An empty search field starts no search and leaves the shown results as they are.
    if (text.empty()) return;
    // The start is taken before searching, and showResults() reads the clock after building the
    // rows, so the seconds shown cover both.
    const qint64 started = nowNs();
    showResults(SearchTag(session_.catalog(), text), started);
}

void FindTab::searchCategory(const QString& category) {
    if (category.isEmpty()) return;
    const qint64 started = nowNs();
    showResults(CategoryResults(session_.catalog(), BytesOf(category)), started);
}

void FindTab::openFilter() {
    // The dialog is filled afresh from the catalog before every opening, so its tags, categories
    // and separator follow the current index and session.
    filterDialog_->prepare(IndexedTags(session_.catalog()), IndexedCategories(session_.catalog()),
                           session_.tagSeparator());
    // open() shows the dialog window-modal and returns at once; the filter runs later, from the
    // finished signal.
    filterDialog_->open();
}

void FindTab::applyFilter() {
    const qint64 started = nowNs();
    FilterOutcome outcome = FilterResults(session_.catalog(), filterDialog_->choice());
    // When the outcome says not to show, the previous results and status text stay as they were.
    if (outcome.Show) showResults(std::move(outcome.Paths), started);
}

void FindTab::showResults(std::vector<std::string> paths, qint64 startedNs) {
    // The count is taken before the paths are moved into the rows.
    const size_t found = paths.size();
    model_->setRows(ResultRows(session_.catalog(), std::move(paths)));
    // A new result set drops any sort the user chose, so its rows appear in the order the search
    // gave them.
    resultView_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    const double seconds = double(nowNs() - startedNs) / 1e9;
    // The translated pattern has two %s places, for the count and the seconds. FoundStatusText
    // fills them, using the decimal point of the current language.
    const std::string status = FoundStatusText(BytesOf(tr("%s document(s) found in %s seconds.")), found, seconds,
                                               DecimalPointOf(session_.state().CurrentLanguage));
    host_.showStatus(TextOf(status));
}

const std::string* FindTab::currentPath() const {
    // With no current row the index's row is -1, and whenever rowAt finds no row the result is
    // nullptr.
    const ResultRow* row = model_->rowAt(resultView_->currentIndex().row());
    return row ? &row->Path : nullptr;
}

std::string FindTab::currentResultPath() const {
    const std::string* path = currentPath();
    return path ? *path : std::string();
}

void FindTab::openDocumentAtRow(int row) {
    const ResultRow* r = model_->rowAt(row);
    if (!r) return;
    // The action's outcome is passed on as an int, and false selects the document wording for an
    // open failure.
    reportFailure(int(OpenResultDocument(r->Path, opener_)), r->Path, false);
}

void FindTab::openDocument() { openDocumentAtRow(resultView_->currentIndex().row()); }

void FindTab::openFolder() {
    const std::string* path = currentPath();
    if (!path) return;
    reportFailure(int(OpenResultFolder(*path, opener_)), *path, true);
}

void FindTab::navigate() {
    const std::string* path = currentPath();
    if (!path) return;
    // An empty rootFolder_ function counts as an empty root folder.
    const auto failure = CheckNavigate(*path, rootFolder_ ? rootFolder_() : std::string());
    if (failure != ResultActionFailure::None) {
        reportFailure(int(failure), *path, true);
        return;
    }
    const std::string folder = ResultFolder(*path);
    // The folder goes out twice: as a display path and as its exact bytes in a QByteArray.
    emit navigateRequested(DisplayPath(folder), QByteArray(folder.data(), qsizetype(folder.size())));
}

void FindTab::reportFailure(int failure, const std::string& path, bool folder) {
    QString message;
    switch (ResultActionFailure(failure)) {
        // None means the action succeeded, so no message is shown.
        case ResultActionFailure::None: return;
        case ResultActionFailure::FileGone:
            // A missing document is named by its own path, while the folder cases name the folder
            // part of the path, taken from ResultFolder().
            message = tr("The document %1 no longer exists.").arg(DisplayPath(path));
            break;
        case ResultActionFailure::FolderGone:
            message = tr("The folder %1 no longer exists.").arg(DisplayPath(ResultFolder(path)));
            break;
        case ResultActionFailure::OutsideRoot:
            message = tr("The folder %1 is not below the root folder.").arg(DisplayPath(ResultFolder(path)));
            break;
        case ResultActionFailure::OpenFailed:
            // For an open failure only the folder flag picks the wording, and no path is named.
            message =
                folder ? tr("Error while trying to open the folder.") : tr("Error while trying to open the document.");
            break;
    }
    prompter_.ShowMessage(BytesOf(message));
}

}  // namespace app
