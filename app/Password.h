#pragma once
// The screen-saver password services. There is no such service on this platform, so both
// behave as when the service library cannot be loaded.

#include <cstdint>

namespace app {

// Asks for the password before a show may close; true lets it close.
bool VerifyPassword();
// Runs the password change for the given parent window; the result code of the service, -1
// when it is not available.
int ChangePassword(uint32_t parentWindow);

} // namespace app
