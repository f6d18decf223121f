#include <QApplication>

#include "app/gui/main_window.h"
#include "app/gui/qt_prompter.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Morvel"));
    app::QtPrompter prompter;
    app::TForm1 Form1(prompter);
    prompter.setParent(&Form1);
    Form1.show();
    return application.exec();
}
