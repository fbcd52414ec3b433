#pragma once
// The screen-saver password services. There is no such service on this platform, so both
// behave as when the service library cannot be loaded.

#include <cstdint>

namespace app {

// Asks for the password before a show may close; true lets it close. With toggleCursor the
// cursor is shown while a password is asked for and hidden again afterwards.
bool VerifyPassword(uint32_t ownerWindow, bool toggleCursor);
// Runs the password change for the given parent window; the result code of the service, -1
// when it is not available.
int ChangePassword(uint32_t parentWindow);

} // namespace app
