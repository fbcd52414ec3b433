#pragma once
// The xscreensaver hack convention: -root, -window-id <id> or $XSCREENSAVER_WINDOW. The show
// runs inside the given window; xscreensaver owns input, locking and the saver state.
// xscreensaver 6 spells the options with two dashes (--root), older ones with one: both are
// hack options, found before any long option of our own.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// What the hack options of a command line ask for.
struct THackOptions {
    bool Root = false;
    uint32_t WindowId = 0;
};

// One hack option: its name without dashes, whether a value follows it (as the next
// parameter or after "="), and what it sets. Options the xscreensaver description adds go
// here; the description and this table are kept in step by a test.
struct THackOption {
    const char* Name;
    bool TakesValue;
    // False when the value is not acceptable.
    bool (*Apply)(THackOptions& options, const std::string& value);
};
const std::vector<THackOption>& HackOptionTable();

// True when any parameter is a hack option in either spelling.
bool IsHackMode(int argc, char** argv);
// Reads the hack options; parameters that are none are left alone (xscreensaver may pass
// standard options of its own). False, with a one-line message, for a malformed one.
bool ParseHackOptions(const std::vector<std::string>& args, THackOptions& options,
                      std::string& error);
// Runs the show in the hack's window after the settings are loaded; returns the exit code.
int RunHackMode(int argc, char** argv);

} // namespace app
