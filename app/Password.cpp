// Placeholder until the show work fills in the password services.
#include "app/Password.h"
namespace app {
bool VerifyPassword() {
    return true;
}
int ChangePassword(uint32_t) {
    return -1;
}
} // namespace app
