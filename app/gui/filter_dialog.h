#pragma once
// The dialog "Filter" of the Find tab: tags, categories, document types and
// day ranges, combined with AND or OR. It is made once and keeps its state
// between uses; the category checks are cleared at every opening. However it
// closes (OK, Esc, the close box), the caller filters with choice().
// Enter never closes it: no button is a default one, and Enter in the tag
// input adds the typed tags.

#include <QDate>
#include <QDialog>
#include <string>
#include <vector>

#include "app/core/find_filter.h"

#include "formats/tag_list.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLocale;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace app {

class CheckComboBox;
class TagCompleter;

class FilterDialog : public QDialog {
    Q_OBJECT

public:
    explicit FilterDialog(QWidget* parent = nullptr);

    // Before every opening: the indexed tags (the completion's candidates, in
    // this order), the indexed categories (all unchecked) and the tag
    // separator that splits typed tags.
    void prepare(std::vector<std::string> tags, const std::vector<std::string>& categories, char separator);
    // The choices as the controls hold them.
    FilterChoice choice() const;
    // Back to AND, no tags, every type, no dates; the typed text and the
    // category checks stay.
    void reset();

    // The date a picker holds when it holds none; it shows empty.
    static QDate nullDate() { return QDate(1800, 1, 1); }

    // The date pickers show months and days in `locale`'s language.
    void setPickerLocale(const QLocale& locale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The constructor's steps: the widgets, their layout, the commands.
    void buildLogicAndTags();
    void buildDates();
    void buildTypesAndButtons();
    void buildLayout();
    void connectCommands();
    // Sets every text of the dialog in the current language.
    void retranslate();
    void addTag();
    void removeTag();
    QDateEdit* makePicker(const QString& name);

    char separator_ = formats::kDefaultTagSeparator;
    QGroupBox* logicGroup_ = nullptr;
    QRadioButton* andButton_ = nullptr;
    QRadioButton* orButton_ = nullptr;
    QLabel* tagLabel_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QLabel* dateHeading_ = nullptr;
    QLabel* createdLabel_ = nullptr;
    QLabel* createdAnd_ = nullptr;
    QLabel* modifiedLabel_ = nullptr;
    QLabel* modifiedAnd_ = nullptr;
    QGroupBox* typeGroup_ = nullptr;
    QLineEdit* tagEdit_ = nullptr;
    TagCompleter* completer_ = nullptr;
    QPushButton* addTagButton_ = nullptr;
    QPushButton* removeTagButton_ = nullptr;
    QListWidget* tagBox_ = nullptr;
    CheckComboBox* categoryChecks_ = nullptr;
    std::vector<QCheckBox*> typeBoxes_;
    std::vector<std::string> types_;
    QDateEdit* createdFrom_ = nullptr;
    QDateEdit* createdTo_ = nullptr;
    QDateEdit* modifiedFrom_ = nullptr;
    QDateEdit* modifiedTo_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

}  // namespace app
