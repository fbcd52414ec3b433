#pragma once
// A form that shows picture controls: each control paints into its own back buffer and the
// form puts that on screen. The show window and the preview window derive from it.

#include "picture/Skivoscreen.h"
#include "platform/ui/Form.h"

#include <memory>
#include <vector>

namespace show {

class TShowForm : public platform::ui::TForm {
public:
    TShowForm();
    ~TShowForm() override;

    // The control becomes a child of this form: it paints on the form's surface and follows
    // its size when aligned to the client area. The form does not own it.
    void InsertControl(pic::TCustomSkivoscreen* control);
    void RemoveControl(pic::TCustomSkivoscreen* control);

protected:
    void Paint(const gfx::Rect& area) override;
    void Resized() override;

private:
    // The control's view of its parent window.
    class TSite : public pic::TSkivoscreenHost {
    public:
        TSite(TShowForm& form, pic::TCustomSkivoscreen* control) : Form(form), Control(control) {}
        void InvalidateArea(const gfx::Rect& area) override { Form.InvalidateRect(area); }
        void UpdateNow() override { Form.UpdateNow(); }
        void Present(const gfx::Bitmap& buffer, const gfx::Rect& area) override {
            Form.PresentBitmap(buffer, area, Control->Left(), Control->Top());
        }
        TShowForm& Form;
        pic::TCustomSkivoscreen* Control;
    };

    std::vector<std::unique_ptr<TSite>> FSites;
};

} // namespace show
