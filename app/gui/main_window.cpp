#include "app/gui/main_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "app/core/version_info.h"
#include "app/gui/slot_guard.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"

namespace app {

QString VersionCaption() { return QStringLiteral("Morvel Version ") + QString::fromStdString(GetVersionString()); }

TForm1::TForm1(Prompter& prompter, TForm1Options options, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), options_(std::move(options)) {
    setWindowTitle(QStringLiteral("Morvel"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(1233, 709);
    BuildWidgets();
    Guarded(prompter_, [this] { FormCreate(); });
    if (!ini_) ini_ = std::make_unique<platform::IniFile>();
}

TForm1::~TForm1() = default;

void TForm1::BuildWidgets() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    PageControl1->addTab(TabSheet1, tr("Organize"));
    PageControl1->addTab(TabSheet2, tr("Find"));
    PageControl1->addTab(TabSheet3, tr("Options"));
    PageControl1->addTab(TabSheet4, tr("About"));
    setCentralWidget(PageControl1);

    StatusBar1 = new QStatusBar(this);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusBar1->addPermanentWidget(StatusPanel1);
    setStatusBar(StatusBar1);
}

void TForm1::FormCreate() {
    state_.ClipboardTags.clear();
    state_.CutFiles.clear();

    appDataDir_ = options_.appDataDir.empty() ? platform::DefaultAppDataDir()
                                              : platform::IncludeTrailingPathDelimiter(options_.appDataDir);
    platform::ForceDirectories(appDataDir_);
    ini_ = std::make_unique<platform::IniFile>(appDataDir_ + "config.ini");

    state_.CurrentLanguage = ini_->ReadString(platform::settings::kLanguage, "en");

    StatusPanel0->clear();
    StatusPanel1->setText(VersionCaption());
    const int panel1Width = QFontMetrics(StatusBar1->font()).horizontalAdvance(QStringLiteral("Morvel Version 1.0.1")) + 50;
    StatusPanel1->setMinimumWidth(panel1Width);

    resize(ini_->ReadInteger(platform::settings::kWidth, width()), height());
    resize(width(), ini_->ReadInteger(platform::settings::kHeight, height()));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }

    rootFolder_ = ini_->ReadString(platform::settings::kRootFolder, platform::ExecutableDir());

    state_.TagSeparator = formats::GetTagSeparator(*ini_);
}

void TForm1::FormShow() { PageControl1->setCurrentIndex(0); }

void TForm1::FormResize() {}

void TForm1::FormClose() {
    if (!ini_) return;
    ini_->WriteString(platform::settings::kRootFolder, rootFolder_);
    ini_->WriteInteger(platform::settings::kWidth, width());
    ini_->WriteInteger(platform::settings::kHeight, height());
    ini_->UpdateFile();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        Guarded(prompter_, [this] { FormClose(); });
    }
    event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        Guarded(prompter_, [this] { FormShow(); });
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Guarded(prompter_, [this] { FormResize(); });
}

}  // namespace app
