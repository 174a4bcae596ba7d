// The cutscene tests' fixture: the game test application with the resources a
// cutscene needs (the black fade image, the default font, a picture of 64-pixel
// cells) and the log captured line by line.
#pragma once

#include "common/Format.h"
#include "common/Log.h"
#include "cutscenes/Cutscene.h"
#include "game/TestScreen.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {

class CutsceneTest : public GameScreenTest {
protected:
    CutsceneTest()
    {
        LoadSolidImages("CutsceneTest", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u},
                                         {"IMAGE_CUT_64", 64, 8, 0xFFFF0000u},
                                         {"IMAGE_CUT_WHITE", 16, 16, 0xFFFFFFFFu}});
        const std::string base = mEnvironment.Path().string() + "/";
        ResourceManager& resources = *mApp.mpResourceManager;
        const std::string manifest = "<ResourceManifest>\n<Resources id=\"CutsceneFonts\">\n<Font id=\"FONT_DEFAULT\" "
                                     "path=\"" + base + "font.txt\"/>\n</Resources>\n</ResourceManifest>\n";
        EXPECT_TRUE(Testing::LoadManifestGroup(resources, manifest, "cutscene_fonts_res.xml", "CutsceneFonts"));
        mLog.emplace();
    }
    ~CutsceneTest() override { mLog.reset(); }

    // A cutscene read from the text, not added to any manager.
    std::shared_ptr<Cutscene> Read(const std::string& xml, bool* ok = nullptr)
    {
        auto cutscene = std::make_shared<Cutscene>(&mApp, "test.xml");
        const bool result = cutscene->ParseText(xml, "test.xml");
        if (ok != nullptr)
            *ok = result;
        return cutscene;
    }

    bool LogHas(const std::string& line) const
    {
        return std::find(mLog->Lines().begin(), mLog->Lines().end(), line) != mLog->Lines().end();
    }

    // n steps of 0.01 s on the cutscene's command list.
    static void Advance(Cutscene& cutscene, int steps)
    {
        for (int i = 0; i < steps; ++i)
            cutscene.GetCommandManager().Update(0.01f);
    }

    // The log lines written after the fixture's own set-up.
    std::optional<CapturedLog> mLog;
};

} // namespace Lume::Testing
