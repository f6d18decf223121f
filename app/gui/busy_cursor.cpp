/*
 * Sets the wait cursor on construction and undoes it on destruction: an application override for
 * the default form, one widget's cursor otherwise.
 */
#include "app/gui/busy_cursor.h"

#include <QApplication>
#include <QWidget>

namespace app {

BusyCursor::BusyCursor() : program_(true) { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::BusyCursor(QWidget* widget) : widget_(widget) {
    if (widget_) widget_->setCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (program_) QApplication::restoreOverrideCursor();
    if (widget_) widget_->unsetCursor();
}

}  // namespace app
