#pragma once
// The screen-saver password services of the system, reached through its password libraries
// in the system's library folder. Where a library or its export is missing (Linux has neither
// library, Windows since NT no "PASSWORD.CPL"), the operation behaves as when the library
// cannot be loaded.

#include <cstdint>

namespace app {

// Asks for the password before a show may close; true lets it close. With toggleCursor the
// cursor is shown while a password is asked for and hidden again afterwards.
bool VerifyPassword(uint32_t ownerWindow, bool toggleCursor);
// Runs the password change for the given parent window; the result code of the service, -1
// when it is not available.
int ChangePassword(uint32_t parentWindow);

} // namespace app
