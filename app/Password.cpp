/*
 * Connects the password operations to the running system by passing its library folder and, when
 * verifying, the platform's cursor display.
 */
#include "app/Password.h"

#include "app/PasswordServices.h"
#include "platform/DynamicLibrary.h"
#include "platform/ui/Desktop.h"

namespace app {

bool VerifyPassword(uint32_t ownerWindow, bool toggleCursor) {
    return VerifyPasswordWith(
        {platform::SystemLibraryFolder(), [](bool show) { platform::ui::ShowCursor(show); }},
        ownerWindow, toggleCursor);
}

int ChangePassword(uint32_t parentWindow) {
    // No cursor callback is given because ChangePasswordWith never shows or hides the cursor.
    return ChangePasswordWith({platform::SystemLibraryFolder(), {}}, parentWindow);
}

} // namespace app
