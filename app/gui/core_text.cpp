#include "app/gui/core_text.h"

#include <QCoreApplication>

#include "app/core/write_outcome_text.h"

namespace app {

std::string TranslateCoreText(const char* english) {
    return QCoreApplication::translate(kWriteOutcomeContext, english).toUtf8().toStdString();
}

}  // namespace app
