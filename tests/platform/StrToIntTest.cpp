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
        int32_t v = 12345;
        bool ok = platform::TryStrToInt(c.Text, v);
        EXPECT_EQ(ok, c.Expected.has_value()) << '"' << c.Text << '"';
        EXPECT_EQ(v, c.Expected.value_or(12345)) << '"' << c.Text << '"';
        EXPECT_EQ(platform::StrToIntDef(c.Text, -77), c.Expected.value_or(-77)) << c.Text;
    }
}

} // namespace
