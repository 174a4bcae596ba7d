// The texts of every sample scene (the places' labels of the locations, the
// menus' captions), read from the built data set as the game reads them and
// measured as the game draws them: each lies wholly on the 1024 x 768 screen and
// stands clear of every other text of its scene that can show beside it.
#include "app/GameScreenSize.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/GamesBase.h"
#include "graphics/Font.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"
#include "resources/ResourceManager.h"
#include "scene/TextRenderables.h"
#include "screens/SampleDataMount.h"
#include "screens/SceneBoxes.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

class LabelsScreen : public GamesBase {
public:
    explicit LabelsScreen(LumeAppBase* app) : GamesBase(app) {}
    void Start() override {}
    void Leave() override {}
};

// A clip the game slides into view: its texts are measured where it comes to rest.
struct Slide {
    const char* scene;
    const char* clip;
    float dx;
    float dy;
};
constexpr Slide kSlides[] = {
    // The main menu's panel enters from the right, 350 pixels left of its place in the file.
    {"SceneMainMenu.xml", "_root.Menu", -350.0f, 0.0f},
    // The player's name drops 200 pixels from above the screen.
    {"SceneMainMenu.xml", "_root.PlayerNameFrame", 0.0f, 200.0f},
    // A minigame's end button rises 54 pixels from below the screen.
    {"Menu.xml", "_root.MinigameEndButt", 0.0f, -54.0f},
};

// Two clips of a scene that the game shows in turn, never together.
struct Turns {
    const char* scene;
    const char* first;
    const char* second;
};
constexpr Turns kTurns[] = {
    // The delete question takes the place of the New and Delete buttons.
    {"ProfilesWidget.xml", "_root.YESNO", "_root.BUTTONS"},
};

struct Label {
    std::string path;
    std::wstring text;
    ScreenBox box;
    // Where the clip puts the text.
    LumeVector2 anchor;
};

bool Within(const std::string& path, const char* clip)
{
    const std::string prefix = std::string(clip) + ".";
    return path == clip || path.rfind(prefix, 0) == 0;
}

void CollectLabels(const std::shared_ptr<ClipBase>& clip, std::vector<Label>& labels)
{
    if (!clip)
        return;
    if (const std::optional<ScreenBox> box = TextBox(*clip)) {
        const auto text = std::dynamic_pointer_cast<TRenderableString>(clip->GetContent());
        labels.push_back({clip->GetPath(), text->mText, *box, clip->GetWorldPosition()});
    }
    for (int i = 0; i < clip->GetChildCount(); ++i)
        CollectLabels(clip->GetChild(i), labels);
}

std::string Describe(const Label& label)
{
    return label.path + " \"" + std::string(label.text.begin(), label.text.end()) + "\" at " +
           label.box.Describe();
}

// The scene files of the sample data that hold texts, as the game names them
// under "properties\\".
std::vector<std::string> SampleSceneFiles()
{
    std::vector<std::string> files;
    const fs::path folder = LUME_SAMPLE_PROPERTIES_DIR;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.find("<scene") == std::string::npos || text.find("<text") == std::string::npos)
            continue;
        std::string name = fs::relative(entry.path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class SampleLabelsTest : public GameTest {
protected:
    void SetUp() override
    {
        mPreviousFolder = Platform::CurrentFolder();
        ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        // The fonts; the scenes' pictures are not needed to measure their texts.
        ASSERT_EQ(MountSampleData(mArchives, *mApp.mpResourceManager,
                                  {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}, {"Init"}),
                  "");
        // Every localized text, so that the texts named by id are measured as shown.
        PropertiesParser texts(&mApp);
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(LUME_SAMPLE_PROPERTIES_DIR) / "localized"))
            ASSERT_TRUE(texts.ParseFile("properties\\localized\\" + entry.path().filename().string()))
                << entry.path();
    }
    void TearDown() override { Platform::ChangeFolder(mPreviousFolder); }

    std::string mPreviousFolder;
    PakInterface mArchives;
};

TEST_F(SampleLabelsTest, EveryTextLiesOnTheScreenClearOfTheOthers)
{
    LabelsScreen owner(&mApp);
    Font* font = mApp.mpResourceManager->GetFont("FONT_DEFAULT");
    ASSERT_NE(font, nullptr);
    // Two labels side by side read as two when they stand further apart than
    // the words of one label do: at least two spaces.
    const float gap = 2.0f * float(font->StringWidth(L" "));
    ASSERT_GT(gap, 0.0f);

    const std::vector<std::string> files = SampleSceneFiles();
    ASSERT_GT(files.size(), 25u);
    std::string faults;
    std::size_t measured = 0;
    for (const std::string& file : files) {
        CapturedLog log;
        const std::shared_ptr<Scene> scene = Scene::Create();
        scene->SetOwner(&owner);
        ASSERT_TRUE(scene->Load("properties\\" + file)) << file;
        for (const Slide& slide : kSlides)
            if (file == slide.scene) {
                const std::shared_ptr<ClipBase> clip = scene->FindObject(slide.clip);
                ASSERT_NE(clip, nullptr) << file << " " << slide.clip;
                clip->Translate(slide.dx, slide.dy);
            }
        std::vector<Label> labels;
        CollectLabels(scene->GetRoot(), labels);
        measured += labels.size();

        const ScreenBox screen{0.0f, 0.0f, float(kGameScreenWidth), float(kGameScreenHeight)};
        for (const Label& label : labels)
            if (!label.box.Within(screen))
                faults += file + ": " + Describe(label) + " is not wholly on the screen\n";

        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const Label& a = labels[i];
                const Label& b = labels[j];
                // Texts at one place take turns there (or one is the other's shadow).
                if (std::abs(a.anchor.x - b.anchor.x) <= 2.0f && std::abs(a.anchor.y - b.anchor.y) <= 2.0f)
                    continue;
                const bool inTurns =
                    std::any_of(std::begin(kTurns), std::end(kTurns), [&](const Turns& turns) {
                        return file == turns.scene &&
                               ((Within(a.path, turns.first) && Within(b.path, turns.second)) ||
                                (Within(a.path, turns.second) && Within(b.path, turns.first)));
                    });
                if (inTurns)
                    continue;
                const bool apartAcross = a.box.right + gap <= b.box.left || b.box.right + gap <= a.box.left;
                const bool apartDown = a.box.bottom < b.box.top || b.box.bottom < a.box.top;
                if (!apartAcross && !apartDown)
                    faults += file + ": " + Describe(a) + " meets " + Describe(b) + "\n";
            }
    }
    EXPECT_GT(measured, 250u);
    EXPECT_TRUE(faults.empty()) << faults;
}

} // namespace
} // namespace Lume::Testing
