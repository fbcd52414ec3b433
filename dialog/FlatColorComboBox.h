#pragma once
// The colour combo box: the standard named colours of a colour picker, each with a 12-pixel swatch;
// a colour that is none of them shows as an extra "Custom" entry at the top.

#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Item.H>

#include <cstdint>
#include <string>
#include <vector>

namespace dialog {

class TFlatColorComboBox : public Fl_Choice {
public:
    TFlatColorComboBox(int x, int y, int w, int h);
    ~TFlatColorComboBox() override;
    void SetSelected(int32_t color);
    int32_t Selected() const;

    struct TEntry {
        std::string Name;
        int32_t Color;
    };
    static const std::vector<TEntry>& StandardColors();

    void draw() override;
    int handle(int event) override;

private:
    void Rebuild(const std::vector<TEntry>& entries);

    std::vector<TEntry> FEntries;
    std::vector<Fl_Menu_Item> FItems;
};

} // namespace dialog
