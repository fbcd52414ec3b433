// The link labels' tooltips show their whole address, as the toolkit draws a tooltip: with its
// "@" symbol marks read.
#include <gtest/gtest.h>

#include "dialog/Label.h"
#include "support/XTestSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

TEST(DialogLinkTooltip, ShowsTheWholeAddressAtSignsIncluded) {
    xtest::SharedServer();
    fl_open_display();
    dialog::TLabel label(0, 0, 10, 10);
    fl_font(Fl_Tooltip::font(), Fl_Tooltip::size());
    for (const char* hint : {"mailto:me@example.com", "mailto:a@b@c", "@home", "http://x/@",
                             "http://x/a@@b", "http://example.org/"}) {
        label.SetHint(hint);
        EXPECT_EQ(label.Hint(), hint); // the address a click opens
        int shownW = 0, shownH = 0, plainW = 0, plainH = 0;
        fl_measure(label.tooltip(), shownW, shownH); // read as a tooltip is drawn
        fl_measure(hint, plainW, plainH, 0);         // the text as it stands
        EXPECT_EQ(shownW, plainW) << hint;
        EXPECT_EQ(shownH, plainH) << hint;
    }
}

} // namespace
