// The menu bar on the test location with the built sample data: the data
// folder is the current folder with its archives mounted, the fonts, the
// shared game pictures and the bar's own pictures loaded, the common texts
// read, the real bar's spawner installed, and the application's sound
// effects counted by sound id; helpers find, check and draw the bar's clips.
#pragma once

#include "app/AppGlobals.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/TestLocation.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "screens/MenuWidget.h"
#include "screens/SampleDataMount.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace Lume::Testing {

// Counts the instances the application's sound manager makes, by sound id.
class MenuBarSoundCounter : public ForwardingSoundManager {
public:
    MenuBarSoundCounter(std::unique_ptr<SoundManager> inner, std::shared_ptr<std::map<unsigned, int>> made)
        : ForwardingSoundManager(std::move(inner)), mMade(std::move(made))
    {
    }

    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        std::shared_ptr<SoundInstance> instance = Inner().CreateInstance(id);
        if (instance)
            ++(*mMade)[id];
        return instance;
    }

private:
    std::shared_ptr<std::map<unsigned, int>> mMade;
};

class MenuBarSampleTest : public TakeUseTest {
protected:
    MenuBarSampleTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        TMenuWidget::ResetGlobals();
        // The game clock of the run before would otherwise time the first fade's input block.
        gGameTimeSeconds = 0.0f;
        gGameTimeMs = 0;
        mApp.mpSoundManager =
            std::make_unique<MenuBarSoundCounter>(std::move(mApp.mpSoundManager), mSoundsMade);
        if (!Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR))
            throw std::runtime_error("cannot enter " + std::string(LUME_SAMPLE_DATA_DIR));
        ResourceManager& resources = *mApp.mpResourceManager;
        const std::string error = MountSampleData(
            mArchives, resources,
            {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}, {"Init", "CommonGame", "TitleScreen"});
        if (!error.empty())
            throw std::runtime_error(error);
        PropertiesParser texts(&mApp);
        if (!texts.ParseFile("properties\\localized\\Common.xml"))
            throw std::runtime_error("the sample texts do not parse");
        Hint::SetHintFont(resources.GetFont("FONT_DEFAULT"));
        SetMenuSpawner(&mBarSpawner);
    }
    ~MenuBarSampleTest() override
    {
        Platform::ChangeFolder(mPreviousFolder);
        TMenuWidget::ResetGlobals();
    }

    // The test location pushed, set up without its major hint, and run until
    // its fade has uncovered it and no longer blocks the bar's input.
    TMenuWidget& PushLocationWithBar()
    {
        PushLocation(false);
        auto* bar = dynamic_cast<TMenuWidget*>(mLocation->GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the location has no menu bar");
        const auto covered = [&] {
            const std::shared_ptr<TWidgetFader>& fader = mLocation->GetScreenFader();
            return bar->IsInputBlocked() || (fader && fader->mVisible);
        };
        for (int step = 0; step < 300 && covered(); ++step)
            mApp.Step(1);
        return *bar;
    }

    // The clip of the bar's scene; null when missing.
    std::shared_ptr<ClipBase> Find(const std::string& path) const
    {
        return mBar->GetScene() ? mBar->GetScene()->FindObject(path) : nullptr;
    }
    std::shared_ptr<TImageExRenderable> ImageOf(const std::string& path) const
    {
        const std::shared_ptr<ClipBase> clip = Find(path);
        return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()) : nullptr;
    }
    // Drawn: the clip shown and, for an animated picture, the picture too.
    bool Shown(const std::string& path) const
    {
        const auto clip = std::dynamic_pointer_cast<Clip>(Find(path));
        if (!clip || !clip->IsVisible())
            return false;
        const std::shared_ptr<TImageExRenderable> image = ImageOf(path);
        return !image || image->mbVisible;
    }
    // The picture of the window and the bar over it.
    std::unique_ptr<MemoryImage> Picture()
    {
        auto image = std::make_unique<MemoryImage>();
        image->Create(1024, 768);
        std::fill_n(image->GetBits(), 1024 * 768, 0xFF202020u);
        image->BitsChanged();
        mApp.DrawWidgets(*image);
        Graphics g(image.get());
        mBar->Draw(&g, LumeTransform2D());
        return image;
    }

    // Sound effects of that id made by the application since the test began.
    int SoundsMade(const char* id) { return (*mSoundsMade)[unsigned(mApp.mpResourceManager->GetSound(id))]; }

    std::string mPreviousFolder;
    PakInterface mArchives;
    TMenuWidgetSpawner mBarSpawner;
    // The bar the tests work on, when a fixture set it.
    TMenuWidget* mBar = nullptr;
    std::shared_ptr<std::map<unsigned, int>> mSoundsMade = std::make_shared<std::map<unsigned, int>>();
};

} // namespace Lume::Testing
