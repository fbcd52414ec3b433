// Dates in captions: EXIF DateTimeOriginal after the file-name part, the additional text
// still in front, nothing for photos without a real date, and only with the setting.

#include "show/CaptionDate.h"
#include "platform/MainThread.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "support/ExifPictures.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

using namespace exifpictures;

namespace {

TEST(CaptionDate, ExifDatesFormatAndJunkDoesNot) {
    // No national locale is installed on test machines: the plain one gives ISO dates, and
    // so does a locale that is not there.
    for (const char* locale : {"C", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        testsupport::ScopedEnv all("LC_ALL", locale);
        EXPECT_EQ(show::FormatExifDate("2021:07:04 09:30:15"), "2021-07-04") << locale;
    }
    testsupport::ScopedEnv all("LC_ALL", "C");
    for (const char* bad : {"", "0000:00:00 00:00:00", "2021:13:04 09:30:15", "2021:07:00 00:00:00",
                            "    :  :     :  :  ", "2021-07-04", "2021:07:04 09:30:15x", "1:2:3"})
        EXPECT_EQ(show::FormatExifDate(bad), "") << bad;
}

TEST(CaptionDate, CaptionIsAdditionalTextFileNameThenDate) {
    platform::SetMainThread();
    testsupport::ScopedEnv all("LC_ALL", "C");
    testsupport::TempFolder folder;
    const std::string dated = folder.Path("cat.jpg"), undated = folder.Path("dog.jpg");
    WriteJpegWithApp1(dated, Quarters(), ExifBlock(1, false, "2019:12:31 23:59:59"));
    WriteJpegWithApp1(undated, Quarters(), {});
    settings::SaverSetting = settings::TSaverSetting{};
    settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
    settings::SaverSetting.Position = 3;
    settings::SaverSetting.AddtionalText = "Holiday: ";
    const struct {
        bool Setting, FileName, Additional;
        std::string File, Want;
    } cases[] = {
        {true, true, true, dated, "Holiday: cat 2019-12-31"},
        {true, false, true, dated, "Holiday: 2019-12-31"},
        {true, false, false, dated, "2019-12-31"},
        {true, true, true, undated, "Holiday: dog"},
        {false, true, true, dated, "Holiday: cat"},
    };
    for (const auto& c : cases) {
        settings::ExtraSetting.CaptionDate = c.Setting;
        settings::SaverSetting.IncludeFilename = c.FileName;
        settings::SaverSetting.IncludeAdditionalText = c.Additional;
        show::TRunSkivoscreen driver(nullptr, false);
        driver.CurrentPicture = c.File;
        driver.ComposeCaption();
        EXPECT_EQ(driver.Viewer->CaptionText, c.Want);
    }
    settings::ExtraSetting = settings::TExtraSetting{};
}

} // namespace
