// The loading thread and its end: the common group and the game's groups are
// loaded on the loading thread; the cursors and the values the game layers
// share are set on the main thread once it is done, while the title screen
// is still up.
#include "common/Log.h"
#include "app/game/GameApp.h"
#include "game/ChangeLocationPtr.h"
#include "game/GamesBase.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "graphics/Image.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "resources/GameGroups.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceManager.h"
#include "screens/LocationFactory.h"
#include "screens/MenuWidget.h"

#include <cfenv>

namespace Lume {

void GameApp::LoadingThreadBody()
{
    const bool requestedBefore = mbShutdownRequested;
    const bool loaded = LoadGroupWithProgress("CommonGame", ExtractCommonGameResources);
    RegisterGameGroups(mGroupExtractors);
    // A failed group has shown its message and asked for the shutdown; the
    // main loop ends the run.
    if (!requestedBefore && mbShutdownRequested && !loaded)
        mbCommonGameFailed = true;
}

void GameApp::LoadingThreadCompleted()
{
    if (mbShutdownRequested)
        return;
    // The main and cursor threads read the cursor table while the loading
    // thread runs, so the table is filled here.
    SetCustomCursorsEnabled(true);
    EnableCustomCursors(true);
    InstallLoadedValues();
    TellTitleScreenLoaded();
    std::fesetround(FE_TONEAREST);
}

void GameApp::InstallLoadedValues()
{
    ResourceManager& resources = *mpResourceManager;
    const auto image = [&resources](const char* id) { return resources.GetImage(id).GetImage(); };

    Font* hintFont = resources.GetFont("FONT_HINT_FONT");
    Hint::SetHintFont(hintFont);
    HiddenObjectsList::SetFont(hintFont);
    Hint::SetFrameImage(image("IMAGE_HINT_FRAME"));
    Hint::SetWrapJustification(0);
    Inventory::SetCountFont(resources.GetFont("FONT_ITEM_COUNT"));
    HiddenObjectsList::SetStrikeImage(image("IMAGE_GUI_CRUSH_LINE"));

    GamesBase::SetMessageWrapWidth(450.0f);
    GamesBase::SetMessageLayout(0.0f, -580.0f, 0.0f);
    if (Image* frame = image("IMAGE_HINT_FRAME")) {
        GamesBase::SetMessageBackground(frame);
        GamesBase::SetMessageWrapWidth(float(frame->GetCelWidth() - 32));
    }
    GamesBase::SetTutorialImages(image("IMAGE_GUI_MAJOR_HINT_FRAME"), image("IMAGE_GUI_KESA_FULL"));
    GamesBase::ClueResources().observableRemark2 = "SND_COMMON_HINT";

    if (!mpMenuSpawner)
        mpMenuSpawner = std::make_unique<TMenuWidgetSpawner>();
    SetMenuSpawner(mpMenuSpawner.get());

    Highlighting::SetSpotImage(image("IMAGE_HIGHTLIGHT"));
    if (!LoadTrophyImages(&resources))
        LogFormat("Trophy images missing: rows are drawn without them");
    MinigamePointer::SetCursorId(13);
    ChangeLocationPtr::SetCursorId(14);
    MinigamePointer::SetTooltipText(GetString("COMMON_MINIGAME_POINTER_CONTEXT"));
    PlayerProfile::SetLocationList(LocationClassNames.data());
}

} // namespace Lume
