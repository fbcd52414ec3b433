// Placeholder until the windows land: every mode ends after start-up.
#include "app/Forms.h"
namespace app {
void RunMainForm(int, uint32_t) {}
void RestoreForegroundWindow(uint32_t) {}
uint32_t CurrentForegroundWindow() {
    return 0;
}
} // namespace app
