/*
 * Each page is a child group inset 4 pixels below a tab row of TabRowHeight pixels, and only the
 * active page is shown. Tab positions are recomputed from caption widths each time they are
 * needed, covering only pages whose tab is visible, so drawing and hit testing always agree.
 * Drawing paints the tab row (the backdrop or the face colour), the raised page body and then the
 * tabs. A press in the tab row switches pages; other presses go to the pages.
 */
#include "dialog/PageControl.h"

#include "dialog/WidgetStyle.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace dialog {

TTabSheet::TTabSheet(int x, int y, int w, int h, const char* caption)
    : Fl_Group(x, y, w, h), Caption(caption) {
    box(FL_FLAT_BOX);
    color(FaceColor);
    end();
}

TPageControl::TPageControl(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(DefaultFont());
    labelsize(DefaultSize);
    end();
}

TTabSheet* TPageControl::AddPage(const char* caption) {
    auto* page =
        new TTabSheet(x() + 4, y() + TabRowHeight + 4, w() - 8, h() - TabRowHeight - 8, caption);
    add(page);
    FPages.push_back(page);
    // The first page added becomes active; every later page starts hidden.
    if (FActive)
        page->hide();
    else
        FActive = page;
    return page;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    for (TTabSheet* p : FPages)
        if (p == page)
            p->show();
        else
            p->hide();
    FActive = page;
    redraw();
}

void TPageControl::SetTabVisible(TTabSheet* page, bool visible) {
    page->TabVisible = visible;
    redraw();
}

void TPageControl::SelectNextPage(bool forward) {
    std::vector<TTabSheet*> tabbed;
    for (TTabSheet* p : FPages)
        if (p->TabVisible)
            tabbed.push_back(p);
    if (tabbed.empty())
        return;
    auto it = std::find(tabbed.begin(), tabbed.end(), FActive);
    // If the active page's tab is hidden, counting starts from the first visible tab.
    size_t i = it == tabbed.end() ? 0 : size_t(it - tabbed.begin());
    // Adding the size before subtracting avoids unsigned wraparound. With 3 visible tabs, going
    // forward from index 2 gives 0, and going back from 0 gives (0+3-1)%3 = 2.
    i = forward ? (i + 1) % tabbed.size() : (i + tabbed.size() - 1) % tabbed.size();
    SetActivePage(tabbed[i]);
}

std::vector<TPageControl::TTabPlace> TPageControl::TabPlaces() const {
    std::vector<TTabPlace> places;
    fl_font(labelfont(), labelsize());
    int left = x() + 2;
    for (TTabSheet* p : FPages) {
        if (!p->TabVisible)
            continue;
        // Each tab is its caption width plus 12 pixels, and tabs touch. Captions 30 and 50 wide
        // give [x+2, x+44) and [x+44, x+106).
        int right = left + int(fl_width(p->Caption.c_str()) + 0.5) + 12;
        places.push_back({p, left, right});
        left = right;
    }
    return places;
}

void TPageControl::draw() {
    // When only children are damaged, the tab row and page body are not repainted.
    if (damage() & ~FL_DAMAGE_CHILD) {
        if (Backdrop)
            Backdrop->draw(x(), y(), w(), TabRowHeight, x(), y());
        else {
            fl_color(FaceColor);
            fl_rectf(x(), y(), w(), TabRowHeight);
        }
        // The page body, raised.
        const int top = y() + TabRowHeight;
        fl_color(FaceColor);
        fl_rectf(x(), top, w(), h() - TabRowHeight);
        DrawRaisedEdge(x(), top, w(), h() - TabRowHeight);

        fl_font(labelfont(), labelsize());
        auto drawTab = [&](const TTabPlace& t, bool active) {
            int l = t.Left, r = t.Right - 1, tt = y() + 2, b = top - 1;
            // The active tab grows 2 pixels on each side and reaches from the control's top down
            // into the page body, so it joins the page.
            if (active) {
                l -= 2;
                r += 2;
                tt = y();
                b = top;
            }
            fl_color(FaceColor);
            fl_rectf(l, tt, r - l + 1, b - tt + 1);
            fl_color(FL_WHITE);
            fl_yxline(l, tt + 2, b);
            fl_point(l + 1, tt + 1);
            fl_xyline(l + 2, tt, r - 2);
            fl_color(ShadowColor);
            fl_yxline(r - 1, tt + 1, b);
            fl_color(DarkShadowColor);
            fl_yxline(r, tt + 2, b);
            fl_point(r - 1, tt + 1);
            fl_color(FL_BLACK);
            int width = int(fl_width(t.Page->Caption.c_str()) + 0.5);
            // The caption is centred vertically between the tab's top and the page's top.
            int textTop = tt + (top - tt - fl_height()) / 2;
            fl_draw(t.Page->Caption.c_str(), l + (r - l + 1 - width) / 2, Baseline(textTop));
        };
        const TTabPlace* activeTab = nullptr;
        auto places = TabPlaces();
        for (const TTabPlace& t : places)
            if (t.Page == FActive)
                activeTab = &t;
            else
                drawTab(t, false);
        // The active tab is drawn last, so its widened edges cover its neighbours.
        if (activeTab)
            drawTab(*activeTab, true);
    }
    draw_children();
}

int TPageControl::handle(int event) {
    if (event == FL_PUSH) {
        // A press on the active tab or on empty tab row does nothing, but it is still claimed
        // below.
        if (Fl::event_y() < y() + TabRowHeight) {
            for (const TTabPlace& t : TabPlaces())
                if (Fl::event_x() >= t.Left && Fl::event_x() < t.Right && t.Page != FActive)
                    SetActivePage(t.Page);
        } else {
            Fl_Group::handle(event);
        }
        // A press on the page control never reaches the picture below it.
        return 1;
    }
    return Fl_Group::handle(event);
}

} // namespace dialog
