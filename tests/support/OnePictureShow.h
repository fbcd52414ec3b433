#pragma once
// The fixture the show tests start from: a saver with one 200 x 150 picture on a private
// 1024 x 768 server, shown with a plain cut and no music.
// GoogleTest before the X headers, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "support/TestPictures.h"
#include "support/XTestSupport.h"

namespace xtest {

inline constexpr int ScreenW = 1024, ScreenH = 768;

class TOnePictureShow : public ::testing::Test {
protected:
    void SetUp() override {
        Picture = testpics::Pattern(200, 150, 7);
        gfx::SaveBmp(Picture, Saver.Path("first.bmp"));
    }

    // The first of two equal keys counts, so the given lines come before the defaults.
    void WriteSettings(const std::string& set, const std::string& caption = "",
                       const std::string& picture = "first.bmp") {
        Saver.WriteSettings("[Set]\n" + set + "\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n" +
                            "[Caption]\n" + caption + "\nPosition=0\n" + OnlyEffects({}) +
                            "[Pictures]\n" + Saver.Path(picture) + "=1\n");
    }

    virtual std::map<std::string, std::string> Env() const { return Saver.Env(X); }

    std::unique_ptr<TProcess> Start(std::vector<std::string> args) {
        args.insert(args.begin(), Saver.Program());
        return std::make_unique<TProcess>(args, Env());
    }

    bool PictureCentred() const {
        return Shows(X.Grab(), Picture, (ScreenW - Picture.Width()) / 2,
                     (ScreenH - Picture.Height()) / 2);
    }

    // Starts a show and waits until its first picture is on screen.
    std::unique_ptr<TProcess> StartShow() {
        auto show = Start({"/s"});
        EXPECT_TRUE(WaitFor([&] { return PictureCentred(); })) << "the picture never showed";
        return show;
    }

    TXvfb X{ScreenW, ScreenH};
    TSaverFolder Saver;
    gfx::Bitmap Picture;
};

} // namespace xtest
