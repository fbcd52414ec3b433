#include "app/Password.h"

#include "platform/Registry.h"
#include "platform/ui/Desktop.h"

namespace app {

bool VerifyPassword([[maybe_unused]] uint32_t ownerWindow, bool toggleCursor) {
    try {
        platform::TRegistry registry;
        if (!registry.OpenKey("Control Panel\\desktop"))
            return true;
        int32_t usePassword = 0;
        if (!registry.ReadInteger("ScreenSaveUsePassword", usePassword) || usePassword == 0)
            return true;
        // The cursor is made visible for the dialog and hidden again whether or not the
        // password library could be loaded. This platform has none, which counts as no
        // password: the show may close.
        if (toggleCursor)
            platform::ui::ShowCursor(true);
        if (toggleCursor)
            platform::ui::ShowCursor(false);
    } catch (...) {
        // Every failure here counts as no password.
    }
    return true;
}

int ChangePassword(uint32_t) {
    // No password library to change the password with.
    return -1;
}

} // namespace app
