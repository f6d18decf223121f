/*
 * Builds the translated message of a failed write; a successful write gives an empty string.
 */
#include "app/gui/write_outcome_message.h"

#include <QCoreApplication>

#include "app/core/write_outcome_text.h"

namespace app {

QString WriteOutcomeMessage(const formats::WriteOutcome& outcome) {
    if (outcome.ok()) return {};
    // The template is translated before the outcome's details are filled in.
    const QString text = QCoreApplication::translate(kWriteOutcomeContext, WriteOutcomeTemplate(outcome));
    return QString::fromStdString(FillWriteOutcome(text.toStdString(), outcome));
}

}  // namespace app
