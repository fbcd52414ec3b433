/*
 * Checks DecodeText and FoldCase. DecodeText returns valid UTF-8 as it is and reads any other text
 * as Windows-1252. FoldCase lowercases letters in UTF-8 text and leaves bytes that are not UTF-8
 * and non-letters unchanged.
 */
#include "platform/TextDecode.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDecode, Utf8StaysAndAnythingElseIsWindows1252) {
    struct Case {
        std::string Bytes, Expected;
    };
    // Overlong forms, surrogates and sequences cut short count as not UTF-8, so every byte of such
    // a text goes through Windows-1252. A byte that code page leaves unassigned becomes the code
    // point of the same number.
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"}, // valid UTF-8
        {"Caf\xE9", "Caf\xC3\xA9"},                               // e acute in 1252
        {"\x80 \x93x\x94 \x9F", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC5\xB8"},
        {"\x81", "\xC2\x81"},                             // unassigned byte
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                 // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // surrogate
        {"ok \xC3", "ok \xC3\x83"},                       // cut sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DecodeText(c.Bytes), c.Expected) << c.Bytes;
}

TEST(TextDecode, FoldCaseFoldsCapitalsOfCommonScripts) {
    // The ASCII case, as used for file names.
    EXPECT_EQ(platform::FoldCase("SEA.JPG"), "sea.jpg");
    EXPECT_EQ(platform::FoldCase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ
    EXPECT_EQ(platform::FoldCase("\xC5\x81\xC3\x93"
                                 "D\xC5\xB9"), // ŁÓDŹ
              "\xC5\x82\xC3\xB3"
              "d\xC5\xBA");
    EXPECT_EQ(platform::FoldCase("\xD0\x9C\xD0\x98\xD0\xA0"), "\xD0\xBC\xD0\xB8\xD1\x80"); // МИР
    EXPECT_EQ(platform::FoldCase("\xCE\xA3"), "\xCF\x83");                                 // Σ
    // The lone byte is not valid UTF-8, yet the ASCII letters around it are still folded.
    EXPECT_EQ(platform::FoldCase("A\xE9Z"), "a\xE9z");     // bytes that are not UTF-8 stay
    EXPECT_EQ(platform::FoldCase("\xC3\x97"), "\xC3\x97"); // the multiplication sign is no letter
}

} // namespace
