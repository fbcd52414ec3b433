/*
 * Hosts picture controls it does not own. Each control gets a site that forwards its
 * invalidations, update requests and presented buffers to the form, offset by the control's
 * position. The form fills uncovered areas with its colour, hands paint rectangles to controls in
 * their own coordinates and passes on size changes.
 */
#include "show/ShowForm.h"

#include <algorithm>

namespace show {

namespace {

gfx::Rect ControlBounds(const pic::TCustomSkivoscreen& c) {
    return gfx::Rect{0, 0, c.Width(), c.Height()}.Offset(c.Left(), c.Top());
}

} // namespace

TShowForm::TShowForm() = default;

TShowForm::~TShowForm() {
    for (auto& site : FSites)
        site->Control->SetHost(nullptr);
}

void TShowForm::InsertControl(pic::TCustomSkivoscreen* control) {
    // Sites are heap-held so the address given to the control survives vector growth.
    FSites.push_back(std::make_unique<TSite>(*this, control));
    control->SetHost(FSites.back().get());
    control->ParentResized(ClientWidth(), ClientHeight());
    control->Invalidate();
}

void TShowForm::RemoveControl(pic::TCustomSkivoscreen* control) {
    auto it = std::find_if(FSites.begin(), FSites.end(),
                           [control](const auto& s) { return s->Control == control; });
    if (it == FSites.end())
        return;
    control->SetHost(nullptr);
    // The control's old area is invalidated so the form's colour repaints there.
    InvalidateRect(ControlBounds(*control));
    FSites.erase(it);
}

void TShowForm::Paint(const gfx::Rect& area) {
    // The form's colour shows only where no control covers the area.
    bool covered = std::any_of(FSites.begin(), FSites.end(), [&](const auto& s) {
        // An area counts as covered only when a single control contains all of it.
        return area.Intersect(ControlBounds(*s->Control)) == area;
    });
    if (!covered)
        FillRect(area, Color);
    for (auto& site : FSites) {
        const gfx::Rect bounds = ControlBounds(*site->Control);
        const gfx::Rect part = area.Intersect(bounds);
        // A control at (10,20) receives the screen area starting at (15,25) as (5,5).
        if (!part.IsEmpty())
            site->Control->PaintHandler(part.Offset(-bounds.Left, -bounds.Top));
    }
}

void TShowForm::Resized() {
    for (auto& site : FSites)
        site->Control->ParentResized(ClientWidth(), ClientHeight());
}

} // namespace show
