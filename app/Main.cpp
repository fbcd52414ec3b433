#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/HackMode.h"
#include "app/HackOptions.h"
#include "app/LongOptions.h"
#include "app/Password.h"
#include "base/Trace.h"
#include "platform/InstanceLock.h"
#include "settings/MediaLists.h"

int main(int argc, char** argv) {
    // Long options are this program's own tools, not a saver run: they may run beside a show.
    // xscreensaver's hack options can look like one ("--root") and are told apart first.
    if (!app::IsHackMode(argc, argv) && app::IsLongOption(argc, argv))
        return app::RunLongOption(argc, argv);
    try {
        // xscreensaver starts one hack per screen and owns the saver's life itself, so the
        // single-instance guard belongs to the Windows-style roles only.
        if (app::IsHackMode(argc, argv)) {
            settings::LoadSaverData();
            app::ApplyHackOptions(argc, argv);
            return app::RunHackMode(argc, argv);
        }
        if (platform::AcquireInstanceLock("tarnwickscreensaverimage") ==
            platform::TInstanceLockResult::AlreadyRunning)
            return 0;
        app::ParseCommandLine(argc, argv);
        settings::LoadSaverData();
        if (app::RunMode == app::TRunMode::ChangePassword && app::ParentWindow != 0) {
            app::ChangePassword(app::ParentWindow);
            return 0;
        }
        app::RunMainForm(app::RunMode, app::ParentWindow);
        if (app::RunMode == app::TRunMode::Show && app::SavedForegroundWindow != 0)
            app::RestoreForegroundWindow(app::SavedForegroundWindow);
        return 0;
    } catch (...) {
        // A saver shows no errors; it just ends, as every run of it does, with code 0.
        base::TraceSwallowed("main");
        return 0;
    }
}
