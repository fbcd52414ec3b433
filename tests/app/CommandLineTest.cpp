/*
 * Checks two things through the globals RunMode and ParentWindow. ParseCommandLine must pick the
 * run mode from the second character of the first argument after the program path and take the
 * handle from the next argument. ReadParentWindow must turn text into a window handle.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TheLetterAfterTheFirstCharacterChoosesTheRunMode) {
    struct Case {
        std::vector<std::string> Params;
        int Mode;
        uint32_t Parent;
    };
    // By this table, no argument gives mode 1, 'c' gives 2, and 's' or any letter other than c, p
    // and a gives 3. 'p' gives 4 and 'a' gives 5. A 'p' or 'a' with no argument after it falls
    // back to 1.
    const Case cases[] = {
        {{}, 1, 0},
        {{"/c"}, 2, 0},
        {{"/c:4660"}, 2, 0}, // nothing after the letter is read
        {{"/C", "77"}, 2, 0},
        {{"/s"}, 3, 0},
        {{"-S"}, 3, 0},
        {{"xs"}, 3, 0},
        {{"/y"}, 3, 0},
        {{"Ps"}, 3, 0}, // the first character is never looked at
        {{"-"}, 3, 0},
        {{""}, 3, 0},
        {{"/p", "4660"}, 4, 4660},
        {{"sp", "12"}, 4, 12},
        {{"/p"}, 1, 0},
        {{"/p", "abc"}, 4, 0},
        {{"/a", "4660"}, 5, 4660},
        {{"/a"}, 1, 0},
        {{"/a", "0"}, 5, 0},
        {{"/a", "abc"}, 5, 0},
        {{"/p:99", "7", "8"}, 4, 7},
    };
    for (const Case& c : cases) {
        // Reset before each case so that a handle read in an earlier case cannot pass for this
        // case's result.
        app::ParentWindow = 0;
        std::vector<std::string> args{"/x/Sea.scr"};
        args.insert(args.end(), c.Params.begin(), c.Params.end());
        app::ParseCommandLine(args);
        std::string shown = c.Params.empty() ? "(none)" : c.Params[0];
        EXPECT_EQ(int(app::RunMode), c.Mode) << shown;
        EXPECT_EQ(app::ParentWindow, c.Parent) << shown;
    }
}

TEST(CommandLine, WindowHandlesUseTheStandardIntegerSyntax) {
    struct Case {
        const char* Text;
        uint32_t Expected;
    };
    // Leading spaces and a '+' are accepted, and '$', "0x", "0X" and a bare 'x' all mean hex.
    // 2147483648 written in decimal gives 0, yet "$FFFFFFFF" and "-1" both give 0xFFFFFFFF. Any
    // trailing text gives 0, even a single space.
    const Case cases[] = {
        {"4660", 4660},
        {"  4660", 4660},
        {"+12", 12},
        {"$1234", 0x1234},
        {"0x1234", 0x1234},
        {"x1234", 0x1234},
        {"0X1234", 0x1234},
        {"0x7FFFFFFF", 0x7FFFFFFF},
        {"$FFFFFFFF", 0xFFFFFFFF},
        {"-1", 0xFFFFFFFF},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"4660 ", 0},
        {"12abc", 0},
        {"abc", 0},
        {"", 0},
        {"0x", 0},
        {"1e3", 0},
    };
    for (const Case& c : cases) {
        // Preset to 99 so that a failed read is seen to store 0 rather than leave the old value in
        // place.
        app::ParentWindow = 99;
        app::ReadParentWindow(c.Text);
        EXPECT_EQ(app::ParentWindow, c.Expected) << '"' << c.Text << '"';
    }
}

} // namespace
