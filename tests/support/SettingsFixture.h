/*
 * SetUp resets the global TSaverSetting and its lists before each test, then opens the settings
 * ini on the file; TearDown drops that ini. WriteSettings and SettingsText write and read that
 * same file. Record and Field read the state back through DumpSettings, so tests check what the
 * dump prints.
 */
#pragma once
// Points the process-wide settings state at files of a temporary folder: the program folder
// prog/, the data folder data/ and the settings file prog/Saver.002.

#include "platform/IniFile.h"
#include "settings/SaverSetting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace settings;
        SaverSetting = TSaverSetting{};
        ScratchList = ResetList(nullptr);
        SaverSetting.PictureList = ResetList(nullptr);
        SaverSetting.MusicList = ResetList(nullptr);
        SaverSetting.FlashList = ResetList(nullptr);
        SaverSetting.VideoList = ResetList(nullptr);
        SaverSetting.WebList = ResetList(nullptr);
        ProgramDir = Tmp.MakeDir("prog");
        DataFolder = Tmp.MakeDir("data");
        SaverBaseName = "Saver";
        SettingsFileName = ProgramDir + "Saver.002";
        SaverSetting.TempImageFile = ProgramDir + "tempimagefile";
        // The ini is opened only after SettingsFileName is set, so it reads the prog/Saver.002
        // that WriteSettings writes.
        SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
    }
    void TearDown() override { settings::SettingsIni.reset(); }

    void WriteSettings(const std::string& content) { Tmp.Write("prog/Saver.002", content); }
    std::string SettingsText() const { return testsupport::ReadFile(settings::SettingsFileName); }

    // The record as --dump-settings prints it, without the four path lines.
    static std::string Record() {
        std::ostringstream out;
        settings::DumpSettings(out);
        std::string all = out.str();
        // Everything before the first PictureList.Count= is cut off. If that text is absent, find
        // gives npos and substr throws std::out_of_range.
        size_t start = all.find("PictureList.Count=");
        return all.substr(start);
    }
    static std::string Field(const std::string& name) {
        std::istringstream in(Record());
        std::string line;
        // A line matches only when name is followed at once by '=', so a longer field name that
        // starts with name is not taken. The first match wins.
        while (std::getline(in, line))
            if (line.compare(0, name.size() + 1, name + "=") == 0)
                return line.substr(name.size() + 1);
        // A missing field fails the test but lets it go on with an empty value.
        ADD_FAILURE() << "no field " << name;
        return {};
    }

    testsupport::TempFolder Tmp;
};
