/*
 * Checks the two integer parsers. The command-line rule, used by TryStrToInt and StrToIntDef,
 * takes leading blanks, a sign and decimal or hex with a "$", "0x" or bare "x" prefix. The
 * settings-file rule, used by TryProfileStrToInt and ProfileStrToIntDef, takes no leading blanks,
 * no bare "x" and no sign before hex. Both reject trailing text and values outside 32 bits.
 */
#include "platform/StrToInt.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
    const char* Text;
    std::optional<int32_t> Expected;
};

TEST(StrToInt, AcceptsTheStandardSyntaxAndNothingElse) {
    const Case cases[] = {
        {"10", 10},
        {"  10", 10},
        {"\t-5", -5},
        {"+7", 7},
        {"007", 7},
        {"$0A", 10},
        {"0x0A", 10},
        {"0X1f", 31},
        {"x10", 16},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"10 ", std::nullopt},
        {"1a", std::nullopt},
        {"ten", std::nullopt},
        {"true", std::nullopt},
        {"1.5", std::nullopt},
        {"0x0G", std::nullopt},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a failed parse is seen to leave it untouched.
        int32_t v = 12345;
        bool ok = platform::TryStrToInt(c.Text, v);
        EXPECT_EQ(ok, c.Expected.has_value()) << '"' << c.Text << '"';
        // Hex that fits 32 bits wraps to a negative value: "$FFFFFFFF" is 4294967295 and reads as
        // -1. "0x100000000" needs 33 bits and is refused, as is decimal "2147483648", which
        // exceeds INT32_MAX.
        EXPECT_EQ(v, c.Expected.value_or(12345)) << '"' << c.Text << '"';
        EXPECT_EQ(platform::StrToIntDef(c.Text, -77), c.Expected.value_or(-77)) << c.Text;
    }
}

} // namespace

// The command line and the settings file read numbers by different rules; the texts where
// they part are the point of this table.
TEST(StrToInt, SettingsFileRuleIsNarrowerThanTheCommandLines) {
    // Each row gives both rules' answers for one text; std::nullopt means that rule rejects it.
    struct Row {
        const char* Text;
        std::optional<int32_t> CommandLine, SettingsFile;
    };
    // The rows where the two columns differ are the bare "x" prefix, a sign before hex and leading
    // blanks. Everything else is read the same by both rules.
    const Row rows[] = {
        {"10", 10, 10},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"0x0A", 10, 10},
        {"0X1f", 31, 31},
        {"$0A", 10, 10},
        {"$FFFFFFFF", -1, -1},
        {"0x80000000", INT32_MIN, INT32_MIN},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"x0A", 10, std::nullopt},
        {"X2", 2, std::nullopt},
        {"x30", 48, std::nullopt},
        {"-$10", -16, std::nullopt},
        {"-0x10", -16, std::nullopt},
        {"+$10", 16, std::nullopt},
        {"  10", 10, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"$", std::nullopt, std::nullopt},
        {"0x$1", std::nullopt, std::nullopt},
        {"$-1", std::nullopt, std::nullopt},
        {"0x100000000", std::nullopt, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"ten", std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(platform::StrToIntDef(r.Text, -77), r.CommandLine.value_or(-77))
            << "command line: \"" << r.Text << '"';
        // Preset as above, so a settings-file failure is seen to leave the value untouched.
        int32_t v = 12345;
        EXPECT_EQ(platform::TryProfileStrToInt(r.Text, v), r.SettingsFile.has_value())
            << "settings file: \"" << r.Text << '"';
        EXPECT_EQ(v, r.SettingsFile.value_or(12345)) << "settings file: \"" << r.Text << '"';
        EXPECT_EQ(platform::ProfileStrToIntDef(r.Text, -77), r.SettingsFile.value_or(-77));
    }
}
