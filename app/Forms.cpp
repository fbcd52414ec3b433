#include "app/Forms.h"

#include "app/Password.h"
#include "dialog/ImageConfigFormPRun.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "show/FullscreenFormP.h"
#include "show/PreviewFormP.h"
#include "show/ShowMusic.h"

#include <iostream>

namespace app {

void RunMainForm(TRunMode runMode, uint32_t parentWindow) {
    using platform::ui::TApplication;
    if (runMode != TRunMode::ChangePassword) {
        // Nothing can be shown; the run still ends as a saver's does, with code 0, but a user
        // who started it by hand learns why nothing came.
        if (std::string problem = platform::ui::UnreachableDisplay(); !problem.empty()) {
            std::cerr << "imagesaver: " << problem << "\n";
            return;
        }
    }
    if (runMode == TRunMode::Settings || runMode == TRunMode::SettingsAsked)
        return dialog::RunConfigDialog();
    if (runMode != TRunMode::Show && runMode != TRunMode::Preview)
        return; // other modes have no form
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
