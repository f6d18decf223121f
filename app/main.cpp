#include <QApplication>

#include "app/gui/main_window.h"
#include "app/gui/qt_document_opener.h"
#include "app/gui/qt_prompter.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Morvel"));
    app::QtPrompter prompter;
    app::QtDocumentOpener opener;
    app::MainWindow window(prompter, opener);
    prompter.setParent(&window);
    window.show();
    return application.exec();
}
