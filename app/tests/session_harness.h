#pragma once
// What a widget under test is given, as the main window gives it: a session
// over a data folder of its own, the prompter, the opener and the run host.
// The session is not opened unless a test starts it with settings.

#include <string>

#include "app/core/session.h"
#include "app/tests/fake_prompter.h"
#include "app/tests/fake_run_host.h"
#include "testing/temp_dir.h"

namespace app {

struct SessionHarness {
    testing_support::TempDir data;
    Session session{data.path()};
    Catalog& catalog = session.catalog();
    platform::IniFile& ini = session.ini();
    MainState& state = session.state();
    FakePrompter prompter;
    FakeOpener opener;
    FakeRunHost host;

    // Opens the session over a config.ini that holds `settings`, as a start does.
    void StartWith(const std::string& settings) {
        testing_support::WriteText(data.file("config.ini"), settings);
        session.open();
    }
};

}  // namespace app
