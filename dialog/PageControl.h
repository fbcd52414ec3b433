#pragma once
// A page control whose tabs can be hidden one by one, and its pages.

#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>

#include <string>
#include <vector>

namespace dialog {

// One page of a page control; children are placed in window coordinates inside it.
class TTabSheet : public Fl_Group {
public:
    TTabSheet(int x, int y, int w, int h, const char* caption);
    std::string Caption;
    bool TabVisible = true;
};

// Pages under a row of tabs. A page whose tab is hidden can still be the active page.
class TPageControl : public Fl_Group {
public:
    TPageControl(int x, int y, int w, int h);
    // A new page filling the area under the tabs (call between begin and end of nothing else).
    TTabSheet* AddPage(const char* caption);
    void SetActivePage(TTabSheet* page);
    TTabSheet* ActivePage() const { return FActive; }
    void SetTabVisible(TTabSheet* page, bool visible);
    // The next (or previous) page with a visible tab becomes active, round the end.
    void SelectNextPage(bool forward);
    // What shows behind the tab row (the form's picture, in window coordinates).
    Fl_Image* Backdrop = nullptr;
    static constexpr int TabRowHeight = 20;

    void draw() override;
    int handle(int event) override;

private:
    struct TTabPlace {
        TTabSheet* Page;
        int Left, Right;
    };
    std::vector<TTabPlace> TabPlaces() const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActive = nullptr;
};

} // namespace dialog
