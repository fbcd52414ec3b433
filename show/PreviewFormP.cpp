#include "show/PreviewFormP.h"

#include "platform/ui/Desktop.h"

namespace show {

TPreviewForm::TPreviewForm(uint32_t parentWindow) : FParentWindow(parentWindow) {
    Caption = "PreviewForm";
    Color = 0; // black
    Left = 235;
    Top = 129;
    Width = 517;
    Height = 392;
    FormCreate();
}

TPreviewForm::~TPreviewForm() {
    Runner.reset();
}

void TPreviewForm::FormCreate() {
    if (FParentWindow == 0)
        return;
    ParentWindow = FParentWindow;
    // A child window here has no frame to push outside the parent, so it covers the parent
    // exactly and the pictures centre on what is visible.
    gfx::Rect r;
    if (!platform::ui::GetForeignWindowRect(FParentWindow, r))
        return; // Show() finds no window to live in and the run ends
    Left = 0;
    Top = 0;
    Width = gfx::RectWidth(r);
    Height = gfx::RectHeight(r);
}

void TPreviewForm::FormShow() {
    Runner = std::make_unique<TRunSkivoscreen>(this, true);
}

} // namespace show
