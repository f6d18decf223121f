#pragma once
// The main window "Morvel": four tabs and a two-panel status bar. The
// handlers keep their names (FormCreate, FormClose, ...) and stay thin: the
// work is done by plain classes of app/core.

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <memory>
#include <string>

#include "app/core/main_state.h"
#include "app/core/prompter.h"
#include "platform/ini_file.h"

namespace app {

struct TForm1Options {
    // The application-data folder; empty for the per-user default.
    std::string appDataDir;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    TForm1(Prompter& prompter, TForm1Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    platform::IniFile& Ini() { return *ini_; }
    const std::string& AppDataDir() const { return appDataDir_; }
    MainState& State() { return state_; }
    Prompter& prompter() { return prompter_; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Organize"
    QWidget* TabSheet2 = nullptr;  // "Find"
    QWidget* TabSheet3 = nullptr;  // "Options"
    QWidget* TabSheet4 = nullptr;  // "About"
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // The root folder of the document collection.
    std::string RootFolder() const { return rootFolder_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildWidgets();
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();

    Prompter& prompter_;
    TForm1Options options_;
    std::string appDataDir_;
    std::unique_ptr<platform::IniFile> ini_;
    MainState state_;
    std::string rootFolder_;
    bool shown_ = false;
    bool closed_ = false;
};

// "Morvel Version " followed by major.minor.release.
QString VersionCaption();

}  // namespace app
