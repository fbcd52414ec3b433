#pragma once
// The preview window: a live show inside a window of another program (its X window id comes
// on the command line), covering it and following its size. It has no exit rules, no music
// and no password, and leaves the cursor and the saver state alone. It ends when that window
// goes away; with no window to live in it is an ordinary top-level window.

#include "show/FullscreenFormP.h"
#include "show/ShowForm.h"

#include <cstdint>
#include <memory>

namespace show {

class TPreviewForm : public TShowForm {
public:
    explicit TPreviewForm(uint32_t parentWindow);
    ~TPreviewForm() override;

    void FormCreate();
    void FormShow() override;

    std::unique_ptr<TRunSkivoscreen> Runner;

private:
    uint32_t FParentWindow;
};

} // namespace show
