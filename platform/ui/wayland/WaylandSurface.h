#pragma once
// The Wayland side of a form: a surface per output the form covers (a layer-shell overlay
// where the compositor offers one, else a full-screen toplevel), each drawn through a few
// wl_shm buffers that are reused once the compositor has let them go, paced by frame
// callbacks. Not for use above platform/ui.

#include "platform/ui/Form.h"

#include <memory>
#include <vector>

namespace platform::ui {

class TForm::TSurface {
public:
    explicit TSurface(TForm& form);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // Makes the surfaces (on every output, or only the first) and waits for the compositor
    // to size them; false when none could be made.
    bool Create(bool allOutputs);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // False once the compositor closed a surface of the form.
    bool Alive() const { return !FClosed; }

    // Marks an area (client coordinates) for repainting, and takes what is marked.
    void Invalidate(const gfx::Rect& area);
    gfx::Rect TakeInvalid();
    // Draw into the surfaces' next frames (client coordinates).
    void Fill(const gfx::Rect& area, uint32_t bgrx);
    void Put(const gfx::Bitmap& src, int srcX, int srcY, const gfx::Rect& dst);
    // Sends what was drawn: at once where the compositor asked for a frame, else when it does.
    void Commit();

    struct TOutputSurface;

private:
    // The compositor closed a surface: the form closes once its event is handled.
    void Closed();
    static void CloseForm(void* data);

    TForm& FForm;
    std::vector<std::unique_ptr<TOutputSurface>> FOutputs;
    int FWidth = 0, FHeight = 0;
    bool FClosed = false;
    gfx::Rect FInvalid;
};

} // namespace platform::ui
