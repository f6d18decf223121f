#pragma once
// Runs a handler so that no exception leaves a Qt slot: a failure becomes one
// message box captioned "Morvel". The one way a handler is guarded: where it
// is connected (or in the event handler that calls it),
//   connect(sender, &Sender::signal, this, [this] { Guarded(prompter_, [this] { handler(); }); });
// the handler itself may throw.

#include <exception>
#include <string>

#include "app/core/prompter.h"

namespace app {

template <class F>
void Guarded(Prompter& prompter, F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        try {
            prompter.ShowMessage(e.what());
        } catch (...) {}
    } catch (...) {
        try {
            prompter.ShowMessage("Unexpected error.");
        } catch (...) {}
    }
}

}  // namespace app
