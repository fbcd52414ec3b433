#pragma once
// The xscreensaver hack convention: -root, -window-id <id> or $XSCREENSAVER_WINDOW. The show
// runs inside the given window; xscreensaver owns input, locking and the saver state.

namespace app {

bool IsHackMode(int argc, char** argv);
// Runs the show in the hack's window after the settings are loaded; returns the exit code.
int RunHackMode(int argc, char** argv);

} // namespace app
