/*
 * Translates a core English template in the kWriteOutcomeContext context through Qt and returns it
 * as a std::string.
 */
#include "app/gui/core_text.h"

#include <QCoreApplication>

#include "app/core/write_outcome_text.h"
#include "app/gui/qstring_bytes.h"

namespace app {

std::string TranslateCoreText(const char* english) {
    return BytesOf(QCoreApplication::translate(kWriteOutcomeContext, english));
}

}  // namespace app
