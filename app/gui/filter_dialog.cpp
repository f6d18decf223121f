/*
 * Builds the filter dialog in fixed steps and turns its controls into a FilterChoice. The
 * constructor creates the widgets, lays them out, sets their texts and wires the buttons, then
 * calls reset(), so a new dialog starts as AND, with no tags, every type and no dates. prepare()
 * loads the tag completer, the category list and the separator before an opening. choice() reads
 * every control back, turning tag texts and category keys into bytes and each date picker into a
 * day number that is 0 when the picker holds no date. The four date pickers share one event
 * filter, which handles the Delete key and where their calendars open.
 */
#include "app/gui/filter_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/gui/check_combo_box.h"
#include "app/gui/qstring_bytes.h"
#include "app/gui/tag_completer.h"
#include "formats/tag_list.h"

namespace app {

namespace {

// Every push button of the dialog is made here, so none of them can become the default one.
QPushButton* plainButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // No default button: Enter never closes the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// A picker left at nullDate() or holding an invalid date means no limit and gives 0. Any later
// date becomes DayOf(year, month, day).
CalendarDay dayOf(const QDateEdit* picker) {
    const QDate d = picker->date();
    if (!d.isValid() || d <= FilterDialog::nullDate()) return 0;
    return DayOf(d.year(), d.month(), d.day());
}

}  // namespace

// The order matters. buildLayout() places the widgets that the build steps made, and retranslate()
// and connectCommands() use them. reset() comes last and sets the controls' starting state.
FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FilterDialog"));
    buildLogicAndTags();
    buildDates();
    buildTypesAndButtons();
    buildLayout();
    retranslate();
    connectCommands();
    reset();
}

// The AND/OR choice, the tag field with its list, and the categories.
void FilterDialog::buildLogicAndTags() {
    logicGroup_ = new QGroupBox(this);
    logicGroup_->setObjectName(QStringLiteral("logicGroup"));
    andButton_ = new QRadioButton(logicGroup_);
    andButton_->setObjectName(QStringLiteral("andButton"));
    orButton_ = new QRadioButton(logicGroup_);
    orButton_->setObjectName(QStringLiteral("orButton"));
    auto* logicLayout = new QVBoxLayout(logicGroup_);
    logicLayout->addWidget(andButton_);
    logicLayout->addWidget(orButton_);

    tagLabel_ = new QLabel(this);
    tagEdit_ = new QLineEdit(this);
    tagEdit_->setObjectName(QStringLiteral("tagEdit"));
    tagLabel_->setBuddy(tagEdit_);
    // The completer is given the tag input at once, but it has no candidates until prepare() sets
    // them.
    completer_ = new TagCompleter(tagEdit_);
    addTagButton_ = plainButton(QStringLiteral("+"), QStringLiteral("addTagButton"), this);
    removeTagButton_ = plainButton(QStringLiteral("-"), QStringLiteral("removeTagButton"), this);
    tagBox_ = new QListWidget(this);
    tagBox_->setObjectName(QStringLiteral("tagBox"));

    categoryLabel_ = new QLabel(this);
    categoryChecks_ = new CheckComboBox(this);
    categoryChecks_->setObjectName(QStringLiteral("categoryChecks"));
    categoryLabel_->setBuddy(categoryChecks_);
}

// The two date ranges, each a pair of pickers with their labels.
void FilterDialog::buildDates() {
    dateHeading_ = new QLabel(this);
    createdFrom_ = makePicker(QStringLiteral("createdFrom"));
    createdTo_ = makePicker(QStringLiteral("createdTo"));
    modifiedFrom_ = makePicker(QStringLiteral("modifiedFrom"));
    modifiedTo_ = makePicker(QStringLiteral("modifiedTo"));
    createdLabel_ = new QLabel(this);
    // Each label's buddy is the picker next to it, so a mnemonic in the label's text moves the
    // focus there; the two "and" labels lead to the "until" pickers.
    createdLabel_->setBuddy(createdFrom_);
    createdAnd_ = new QLabel(this);
    createdAnd_->setBuddy(createdTo_);
    modifiedLabel_ = new QLabel(this);
    modifiedLabel_->setBuddy(modifiedFrom_);
    modifiedAnd_ = new QLabel(this);
    modifiedAnd_->setBuddy(modifiedTo_);
}

// A box for each type of document, and the OK and Reset buttons.
void FilterDialog::buildTypesAndButtons() {
    typeGroup_ = new QGroupBox(this);
    typeGroup_->setObjectName(QStringLiteral("typeGroup"));
    auto* typeLayout = new QVBoxLayout(typeGroup_);
    // types_ and typeBoxes_ are filled in one loop and stay parallel by index: box i stands for
    // types_[i], which choice() relies on. The boxes are named typeBox0, typeBox1 and so on.
    types_ = FilterDocumentTypes();
    for (size_t i = 0; i < types_.size(); ++i) {
        auto* box = new QCheckBox(TextOf(types_[i]), typeGroup_);
        box->setObjectName(QStringLiteral("typeBox%1").arg(i));
        typeLayout->addWidget(box);
        typeBoxes_.push_back(box);
    }

    okButton_ = plainButton({}, QStringLiteral("okButton"), this);
    resetButton_ = plainButton({}, QStringLiteral("resetButton"), this);
}

void FilterDialog::buildLayout() {
    // Layout: the logic and the tags on the left, the types on the right.
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tagEdit_, 1);
    tagRow->addWidget(addTagButton_);
    tagRow->addWidget(removeTagButton_);
    auto* dates = new QGridLayout;
    dates->addWidget(createdLabel_, 0, 0);
    dates->addWidget(createdFrom_, 0, 1);
    dates->addWidget(createdAnd_, 0, 2);
    dates->addWidget(createdTo_, 0, 3);
    dates->addWidget(modifiedLabel_, 1, 0);
    dates->addWidget(modifiedFrom_, 1, 1);
    dates->addWidget(modifiedAnd_, 1, 2);
    dates->addWidget(modifiedTo_, 1, 3);
    auto* left = new QVBoxLayout;
    left->addWidget(logicGroup_);
    left->addWidget(tagLabel_);
    left->addLayout(tagRow);
    left->addWidget(tagBox_, 1);
    left->addWidget(categoryLabel_);
    left->addWidget(categoryChecks_);
    left->addSpacing(8);
    left->addWidget(dateHeading_);
    left->addLayout(dates);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(typeGroup_, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(resetButton_);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns);
    outer->addLayout(buttons);
    // SetFixedSize keeps the dialog at the size its layout asks for, so the user cannot resize it,
    // and it follows the width of the texts after a retranslation.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    tagBox_->setMinimumHeight(120);
    // The + and - buttons are made a little wider than high: a size hint 24 pixels high gives a
    // width of 32.
    for (QPushButton* b : {addTagButton_, removeTagButton_}) b->setFixedWidth(b->sizeHint().height() + 8);
    tagEdit_->setMinimumWidth(220);
}

void FilterDialog::connectCommands() {
    connect(tagEdit_, &QLineEdit::returnPressed, this, &FilterDialog::addTag);
    connect(addTagButton_, &QPushButton::clicked, this, &FilterDialog::addTag);
    connect(removeTagButton_, &QPushButton::clicked, this, &FilterDialog::removeTag);
    // OK is the only control here that accepts. Reset restores the starting state and leaves the
    // dialog open.
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(resetButton_, &QPushButton::clicked, this, &FilterDialog::reset);
}

void FilterDialog::retranslate() {
    setWindowTitle(tr("Filter"));
    logicGroup_->setTitle(tr("Logic"));
    andButton_->setText(tr("AND (all conditions must be met)"));
    orButton_->setText(tr("OR (one condition must be met)"));
    tagLabel_->setText(tr("Tags:"));
    addTagButton_->setAccessibleName(tr("Add tag"));
    addTagButton_->setToolTip(tr("Add tag"));
    removeTagButton_->setAccessibleName(tr("Remove tag"));
    removeTagButton_->setToolTip(tr("Remove tag"));
    tagBox_->setAccessibleName(tr("Chosen tags"));
    categoryLabel_->setText(tr("Categories:"));
    dateHeading_->setText(tr("Additional condition:"));
    createdLabel_->setText(tr("Creation date between"));
    createdAnd_->setText(tr("and"));
    modifiedLabel_->setText(tr("Modification date between"));
    modifiedAnd_->setText(tr("and"));
    // The "until" pickers get accessible names of their own, since the label leading to each of
    // them says only "and".
    createdTo_->setAccessibleName(tr("Creation date until"));
    modifiedTo_->setAccessibleName(tr("Modification date until"));
    typeGroup_->setTitle(tr("Document type"));
    okButton_->setText(tr("OK"));
    resetButton_->setText(tr("Reset"));
}

void FilterDialog::changeEvent(QEvent* event) {
    // The base class handles the event first; on a language change every text is set again.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void FilterDialog::setPickerLocale(const QLocale& locale) {
    // The calendar pop-up is the picker's child and takes its locale from it.
    for (QDateEdit* picker : {createdFrom_, createdTo_, modifiedFrom_, modifiedTo_}) picker->setLocale(locale);
}

QDateEdit* FilterDialog::makePicker(const QString& name) {
    auto* picker = new QDateEdit(this);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    picker->setCalendarPopup(true);
    // The minimum is nullDate() itself. QDateEdit shows its special value text exactly when the
    // date equals the minimum, so "no date" is the lowest value a picker can hold.
    picker->setMinimumDate(nullDate());
    // A picker without a date shows nothing. (An empty special text would
    // switch the special text off and show the date itself.)
    picker->setSpecialValueText(QStringLiteral(" "));
    picker->setDate(nullDate());
    // The dialog watches the picker's own events so that Delete can clear it in eventFilter().
    picker->installEventFilter(this);
    // A picker without a date opens its calendar on today's month.
    picker->calendarWidget()->installEventFilter(this);
    return picker;
}

bool FilterDialog::eventFilter(QObject* watched, QEvent* event) {
    for (QDateEdit* picker : {createdFrom_, createdTo_, modifiedFrom_, modifiedTo_}) {
        // Each picker installs this filter as soon as it is made, while the members of the pickers
        // built after it are still null; such a member is skipped.
        if (!picker) continue;
        // Delete puts the picker back to nullDate(). Returning true keeps the key from reaching
        // the date editor itself.
        if (watched == picker && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            picker->setDate(nullDate());
            return true;
        }
        // Without this, an empty picker would open its calendar on the month of its minimum,
        // nullDate(). Only an empty picker is moved to today's month, and the Show event is still
        // passed on below.
        if (watched == picker->calendarWidget() && event->type() == QEvent::Show && picker->date() <= nullDate()) {
            const QDate today = QDate::currentDate();
            picker->calendarWidget()->setCurrentPage(today.year(), today.month());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FilterDialog::prepare(std::vector<std::string> tags, const std::vector<std::string>& categories, char separator) {
    // A separator of 0 means none was given, so the default tag separator is used.
    separator_ = separator ? separator : formats::kDefaultTagSeparator;
    completer_->setCandidates(std::move(tags));
    QStringList texts;
    QList<QByteArray> keys;
    // Each category is shown as text but keyed by its own bytes, so choice() hands back exactly
    // the bytes given here, whatever their text form.
    for (const auto& c : categories) {
        texts.push_back(TextOf(c));
        keys.push_back(QByteArray(c.data(), qsizetype(c.size())));
    }
    categoryChecks_->setItems(texts, keys);
}

void FilterDialog::reset() {
    andButton_->setChecked(true);
    tagBox_->clear();
    for (QDateEdit* picker : {createdFrom_, createdTo_, modifiedFrom_, modifiedTo_}) picker->setDate(nullDate());
    for (QCheckBox* box : typeBoxes_) box->setChecked(true);
}

// One typed entry can yield several rows, one for each tag that TypedTags finds in it. The input
// keeps its text afterwards.
void FilterDialog::addTag() {
    // Read as the tags typed anywhere else, so that every tag the index can
    // hold can be asked for with the separator in force.
    for (const auto& tag : formats::TypedTags(BytesOf(tagEdit_->text()), separator_)) tagBox_->addItem(TextOf(tag));
}

// qDeleteAll deletes the selected items, and deleting a QListWidgetItem takes it out of the list.
// With nothing selected, nothing is removed.
void FilterDialog::removeTag() {
    // The current entry may be one that is not selected (the list gives its
    // first entry the focus frame when it gains the focus): only a selected
    // entry goes.
    qDeleteAll(tagBox_->selectedItems());
}

FilterChoice FilterDialog::choice() const {
    FilterChoice c;
    c.LogicAnd = andButton_->isChecked();
    for (int i = 0; i < tagBox_->count(); ++i) c.Tags.push_back(BytesOf(tagBox_->item(i)->text()));
    for (const QByteArray& key : categoryChecks_->checkedKeys()) c.Categories.push_back(key.toStdString());
    // A checked box i adds types_[i]; with every box unchecked, Types stays empty.
    for (size_t i = 0; i < typeBoxes_.size(); ++i)
        if (typeBoxes_[i]->isChecked()) c.Types.push_back(types_[i]);
    // Each date limit is 0 when its picker holds no date (see dayOf).
    c.CreatedFrom = dayOf(createdFrom_);
    c.CreatedTo = dayOf(createdTo_);
    c.ModifiedFrom = dayOf(modifiedFrom_);
    c.ModifiedTo = dayOf(modifiedTo_);
    return c;
}

}  // namespace app
