#include "app/Forms.h"

#include "app/Password.h"
#include "dialog/ImageConfigFormPRun.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "show/FullscreenFormP.h"
#include "show/PreviewFormP.h"
#include "show/ShowMusic.h"

namespace app {

void RunMainForm(TRunMode runMode, uint32_t parentWindow) {
    using platform::ui::TApplication;
    if (runMode == TRunMode::Settings || runMode == TRunMode::SettingsAsked)
        return dialog::RunConfigDialog();
    if (runMode != TRunMode::Show && runMode != TRunMode::Preview)
        return; // other modes have no form
    // Without a display there is nothing to show on; the run ends quietly.
    if (!TApplication::Initialize())
        return;
    if (runMode == TRunMode::Show) {
        {
            show::TFullscreenForm form(VerifyPassword, &show::PlayListMusic());
            form.Show();
            TApplication::Run(form);
        }
        show::EndShowMusic();
    } else {
        show::TPreviewForm form(parentWindow);
        form.Show();
        TApplication::Run(form);
    }
}

void RestoreForegroundWindow(uint32_t window) {
    platform::ui::SetForegroundWindow(window);
}

uint32_t CurrentForegroundWindow() {
    return platform::ui::GetForegroundWindow();
}

} // namespace app
