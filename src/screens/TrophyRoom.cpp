/*
 * Shows the player's trophies on two pages: a showcase scene of objects and a scrolling list with
 * a slider. Start fades the screen and leaves the real work to SetUp, which runs once the fade
 * covers the view, loads both scenes and fills them from the active profile. The two pages share
 * the exit and page buttons, and miPage decides which page Draw paints. The slider and the jump to
 * a newly won trophy both act on miScroll, from which each row's position is worked out. Close
 * reverses the entry: it fades, pops the screen and gives the cursor back.
 */
#include "screens/TrophyRoom.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "objects/ActiveObject.h"
#include "profiles/PlayerProfile.h"
#include "profiles/TrophyBase.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"
#include "widgets/Slider.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kTrophyRoomShowcaseScene = "properties\\SceneTrophies1.xml";
constexpr const char* kTrophyRoomListScene = "properties\\SceneTrophies2.xml";
constexpr const char* kTrophyRoomChangeViewSound = "SND_COMMON_CHANGE_VIEW";
constexpr const char* kTrophyRoomMenuClickSound = "SND_COMMON_MENUCLICK";
constexpr const char* kTrophyRoomGuiOverSound = "SND_COMMON_GUI_OVER";

// The list's rows are drawn through this window of the screen.
constexpr int kTrophyRoomListClipX = 0;
// The window runs from y = 184 to 616; rows scrolled beyond it are cut off.
constexpr int kTrophyRoomListClipY = 184;
constexpr int kTrophyRoomListClipWidth = 1024;
constexpr int kTrophyRoomListClipHeight = 432;
constexpr int kTrophyRoomListLineX = 120;
constexpr int kTrophyRoomListLineShift = 60;

Lume::ResourceManager* TrophyRoomResources(Lume::LumeAppBase* app)
{
    return app != nullptr ? app->mpResourceManager.get() : nullptr;
}

Lume::Image* TrophyRoomImage(Lume::LumeAppBase* app, const char* id)
{
    Lume::ResourceManager* resources = TrophyRoomResources(app);
    return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

Lume::Font* TrophyRoomFont(Lume::LumeAppBase* app, const char* id)
{
    Lume::ResourceManager* resources = TrophyRoomResources(app);
    return resources != nullptr ? resources->GetFont(id) : nullptr;
}

// A trophy that is not a TrophyBase counts as not won.
bool TrophyRoomIsWon(const Trophy& trophy)
{
    const auto* base = dynamic_cast<const TrophyBase*>(&trophy);
    return base != nullptr && base->bFinished;
}

// Null tells the caller that the id has no place in the showcase.
const char* TrophyRoomShowcaseName(std::int32_t id)
{
    for (const TTrophyRoom::sShowcaseEntry& entry : TTrophyRoom::kShowcase)
        if (entry.id == id)
            return entry.name;
    return nullptr;
}

} // namespace

// The ids 0 to 18 each appear once and serve as indexes into mShowcaseObjects, so a new entry
// needs kShowcaseCount raised and an id within the array. The name gives three clip names: "Crys"
// stands for "_root.Crys", "CrysC" and "CrysD".
const std::array<TTrophyRoom::sShowcaseEntry, TTrophyRoom::kShowcaseCount> TTrophyRoom::kShowcase = {{
    {9, "Crys"},    {16, "Eagle"},   {1, "Arch2"},    {0, "Arch1"},     {2, "Arch3"},
    {10, "Fish"},   {12, "Hunter1"}, {13, "Hunter2"}, {5, "Labirynth"}, {8, "Sounds"},
    {14, "Maya1"},  {15, "Maya2"},   {7, "Riddle"},   {17, "Runner"},   {18, "Sprinter"},
    {4, "Sliders"}, {3, "Trap"},     {6, "Tube"},     {11, "Wheel"},
}};

TTrophyRoom::TTrophyRoom(Lume::LumeAppBase* app) : TakeUseGamesBase(app)
{
    Lume::LumeAppBase* owner = AppOrGlobal();
    mDefaultFont = TrophyRoomFont(owner, "FONT_DEFAULT");
    SetFont(mDefaultFont);
    mListLine = TrophyRoomImage(owner, "IMAGE_TROP_LIST_LINE");
    Lume::Font* pointsFont = TrophyRoomFont(owner, "FONT_LARGE_FONT");
    SetTrophyPointsFont(pointsFont != nullptr ? pointsFont : mDefaultFont);
    // Closing before the set-up has run gives back the cursor the room found.
    if (owner != nullptr)
        miSavedCursor = owner->GetCursor();
    SetCurrentSubGame(&mPage1);
}

std::shared_ptr<TTrophyRoom> TTrophyRoom::Create(Lume::LumeAppBase* app, std::function<void()> onClose)
{
    auto room = std::make_shared<TTrophyRoom>(app);
    // The weak reference to itself can be set only after the shared pointer exists, so rooms are
    // made here and not by the bare constructor.
    room->mWeakSelf = room;
    room->SetOnRemoved(std::move(onClose));
    return room;
}

TTrophyRoom::~TTrophyRoom()
{
    // The slider was added as a raw pointer, so it must be taken out before the shared pointer
    // frees it.
    if (mSlider)
        RemoveWidget(mSlider.get());
}

// Null for an id outside the array, and also for a slot whose object was not created or has been
// reset.
std::shared_ptr<ActiveObject> TTrophyRoom::GetShowcaseObject(std::int32_t id) const
{
    if (id < 0 || std::size_t(id) >= mShowcaseObjects.size())
        return nullptr;
    return mShowcaseObjects[std::size_t(id)];
}

// --- Life cycle -------------------------------------------------------------------

void TTrophyRoom::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    Start();
}

void TTrophyRoom::Start()
{
    mbSetUp = false;
    mbClosing = false;
    Reset();
    const float coverTime = FadeIn();
    // FadeIn returns the time until the screen is covered; waiting that long hides the loading and
    // the switch of scenes. The handle is kept so that Close can cancel the set-up.
    mSetUpCommand = AddCommand([this] { SetUp(); }, 0.0f, coverTime);
}

void TTrophyRoom::Leave()
{
    Close();
}

void TTrophyRoom::Reset()
{
    TakeUseGamesBase::Reset();
    mShowcaseObjects.fill(nullptr);
    mPage1.Reset();
    mPage2.Reset();
    SetCurrentSubGame(&mPage1);
}

void TTrophyRoom::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    MarkDirty();
}

void TTrophyRoom::KeyDown(int key)
{
    if (key == 27)
        Close();
    TakeUseGamesBase::KeyDown(key);
}

void TTrophyRoom::Close()
{
    // Escape, the exit button and Leave all end here, so a second call during the fade must not
    // queue another pop.
    if (mbClosing)
        return;
    mbClosing = true;
    PlaySound(kTrophyRoomMenuClickSound);
    // A set-up still waiting for the opening fade would take the cursor after it was given back.
    if (mSetUpCommand && !mbSetUp)
        CancelCommand(mSetUpCommand);
    const float coverTime = FadeIn();
    QueueDelayedCall(
        [this] {
            Lume::LumeAppBase* app = AppOrGlobal();
            if (app == nullptr)
                return;
            app->PopScreenLater();
            app->SetCursor(miSavedCursor);
        },
        coverTime);
}

// --- Set-up -----------------------------------------------------------------------

void TTrophyRoom::SetUp()
{
    // The command is running now, so the handle is dropped and nothing can cancel it later.
    mSetUpCommand = nullptr;
    for (sSubGame* page : {&mPage1, &mPage2}) {
        page->mScene->SetOwner(this);
        page->mScene->Load(page == &mPage1 ? kTrophyRoomShowcaseScene : kTrophyRoomListScene);
    }
    SetCurrentSubGame(&mPage1);
    mSliderThumb = TrophyRoomImage(AppOrGlobal(), "IMAGE_TROP_LIST_SLID");
    // The objects must exist before ShowWonTrophies, which switches on those that were won; the
    // row it returns then places the new slider.
    CreateShowcaseObjects();
    const std::int32_t lastRow = ShowWonTrophies();
    GoToSubGame(&mPage2);
    CreateSlider(lastRow);
    mExitButton = CreatePageButton("_root.ExitButton", [this] { Close(); });
    mShowButton = CreatePageButton("_root.ShowButton", [this] { NextPage(); });
    if (mMenu) {
        mMenu->RemoveButtons();
        mMenu->DisableButtons(true);
    }
    if (Lume::LumeAppBase* app = AppOrGlobal()) {
        // Read before the cursor is changed to 0, since Close restores this value.
        miSavedCursor = app->GetCursor();
        app->SetCursor(0);
    }
    // Set last: until then Close treats the set-up as still pending.
    mbSetUp = true;
}

void TTrophyRoom::CreateShowcaseObjects()
{
    for (const sShowcaseEntry& entry : kShowcase) {
        const std::string name = entry.name;
        std::shared_ptr<ActiveObject> object =
            CreateActiveObjectFromDef("_root", (name + "C").c_str(), (name + "D").c_str());
        mShowcaseObjects[std::size_t(entry.id)] = object;
        if (!object)
            continue;
        // Off by default; ShowWonTrophies turns on the won ones, so missing trophies stay
        // inactive.
        object->mSetActive(false);
        const Lume::LumeVector2 position = object->GetPosition();
        // The position is copied into the callbacks, so the glow goes to where the object stood at
        // set-up even if it moves later.
        object->mOnMouseEnter = [this, position] { SetGlow(true, position.x, position.y); };
        object->mOnMouseLeave = [this, position] { SetGlow(false, position.x, position.y); };
    }
}

// Returns the list row of the trophy won last, or -1 when there is no profile or nothing new.
// Along the way it shows or hides each trophy's showcase clip.
std::int32_t TTrophyRoom::ShowWonTrophies()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return -1;
    std::int32_t lastRow = -1;
    for (std::size_t row = 0; row < profile->mTrophies.size(); ++row) {
        const std::shared_ptr<Trophy>& trophy = profile->mTrophies[row];
        if (!trophy)
            continue;
        const std::int32_t id = trophy->GetId();
        if (const char* name = TrophyRoomShowcaseName(id)) {
            const bool won = TrophyRoomIsWon(*trophy);
            SetVisibleIn(std::string("_root.") + name, mPage1.mScene.get(), won);
            // The id comes from the table, so it is a valid slot.
            if (won && mShowcaseObjects[std::size_t(id)])
                mShowcaseObjects[std::size_t(id)]->mSetActive(true);
        }
        // Checked for trophies outside the showcase too, since the list holds them all. Clearing
        // the id makes the list jump to a new trophy just once. The result is the row, not the id:
        // id 9 in the third place gives 2.
        if (profile->miLastTrophyId == id) {
            lastRow = std::int32_t(row);
            profile->miLastTrophyId = -1;
        }
    }
    return lastRow;
}

// Rows 0 and 1 both give value 0, the top of the list. Row 2 gives 150 / kScrollRange, which moves
// the list up by about 150 pixels, and far rows stop at 1. The scroll is worked out as in
// OnSliderMoved, so the two must stay in step or the list would jump at the first drag.
std::pair<double, std::int32_t> TTrophyRoom::ScrollToRow(std::int32_t row)
{
    // In double: with integer operands the quotient would be 0 for every row.
    const double value = std::clamp((150.0 - 150.0 * double(row)) / -kScrollRange, 0.0, 1.0);
    return {value, kStartScroll - std::int32_t(value * kScrollRange)};
}

void TTrophyRoom::CreateSlider(std::int32_t lastRow)
{
    // A repeated Start runs the set-up again; the old slider must leave the widget list before the
    // assignment below frees it.
    if (mSlider)
        RemoveWidget(mSlider.get());
    mSlider = std::make_shared<Lume::Slider>(nullptr, mSliderThumb, kSliderId, this);
    mSlider->mHorizontal = false;
    mSlider->Resize(897.0f, 190.0f, 24, 425);
    AddWidget(mSlider.get());
    // With -1 the scroll position is left as it was.
    if (lastRow >= 0) {
        const auto [value, scroll] = ScrollToRow(lastRow);
        miScroll = scroll;
        mSlider->SetValue(value);
    }
}

// Makes one button serve both pages: the clip of that name in each scene gets the same button as
// its content, and a scene without such a clip is passed over. The press handler is therefore
// shared, whichever page is showing.
std::shared_ptr<Lume::ButtonEx> TTrophyRoom::CreatePageButton(const char* clip, std::function<void()> onPress)
{
    std::shared_ptr<Lume::ButtonEx> button =
        CreateOverlayButton("IMAGE_TROP_CVBUTT", "IMAGE_TROP_CVBUTT_H", "IMAGE_TROP_CVBUTT_O", 0);
    button->SetOnClick(std::move(onPress));
    for (const sSubGame* page : {&mPage1, &mPage2}) {
        if (const std::shared_ptr<ClipBase> target = page->mScene->FindObject(clip))
            target->SetContent(std::make_shared<Lume::TWidgetControler>(button));
    }
    // The scenes draw it; hidden, it still takes the mouse.
    button->SetVisible(false);
    button->SetHitWhenHidden(true);
    button->SetOnMouseEnter([this] { PlaySound(kTrophyRoomGuiOverSound); });
    return button;
}

// --- Pages --------------------------------------------------------------------------

void TTrophyRoom::OnSliderMoved(int id, double value)
{
    (void)id;
    // Value 0 puts the list at kStartScroll and 1 puts it kScrollRange higher; the cast drops
    // fractions of a pixel.
    miScroll = kStartScroll - std::int32_t(value * kScrollRange);
}

void TTrophyRoom::SliderValueChanged(int id, double value, double rangedValue)
{
    (void)rangedValue;
    OnSliderMoved(id, value);
}

void TTrophyRoom::NextPage()
{
    ShowPage(miPage + 1);
}

void TTrophyRoom::ShowPage(int page)
{
    PlaySound(kTrophyRoomChangeViewSound);
    // The remainder makes the two pages alternate: from page 1, NextPage asks for 2 and gets 0.
    miPage = page % 2;
    const bool list = miPage != 0;
    // The slider belongs to the list, so it is hidden while the showcase is up.
    if (mSlider)
        mSlider->SetVisible(list);
    GoToSubGame(list ? &mPage2 : &mPage1);
    if (mMenu)
        mMenu->DisableButtons(true);
}

// One glow clip serves the whole showcase: it is moved to the object under the mouse and hidden
// when the mouse leaves. A scene without the clip simply shows no glow.
void TTrophyRoom::SetGlow(bool visible, float x, float y)
{
    const std::shared_ptr<ClipBase> glow = mPage1.mScene ? mPage1.mScene->FindObject("_root.glow") : nullptr;
    if (!glow)
        return;
    glow->SetVisible(visible);
    glow->SetTranslation(x, y);
}

// --- Drawing --------------------------------------------------------------------------

void TTrophyRoom::DrawScene(const sSubGame& page, Lume::Graphics* g)
{
    if (!page.mScene)
        return;
    if (const std::shared_ptr<ClipBase> root = page.mScene->GetRoot())
        root->Draw(g);
}

void TTrophyRoom::DrawList(Lume::Graphics* g)
{
    g->SetColor(Lume::Color(0, 0, 0, 255));
    g->SetFont(mDefaultFont);
    // Drawn before the clip is set, so the page's own picture fills the screen and only the rows
    // are cut.
    DrawScene(mPage2, g);
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    // Paired with PopState below, so the clip does not carry over to the buttons and overlays
    // drawn later.
    g->PushState();
    g->SetClipRect(kTrophyRoomListClipX, kTrophyRoomListClipY, kTrophyRoomListClipWidth,
                   kTrophyRoomListClipHeight);
    for (std::size_t row = 0; row < profile->mTrophies.size(); ++row) {
        const std::int32_t top = miScroll + kRowHeight * std::int32_t(row);
        if (mListLine != nullptr)
            g->DrawImage(mListLine, kTrophyRoomListLineX, top + kTrophyRoomListLineShift);
        if (profile->mTrophies[row])
            profile->mTrophies[row]->Draw(std::int32_t(row), miScroll, g);
    }
    g->PopState();
}

void TTrophyRoom::Draw(Lume::Graphics* g)
{
    g->SetColor(Lume::Color(128, 128, 192, 255));
    g->FillRect(0, 0, 1024, 768);
    if (miPage % 2 != 0)
        DrawList(g);
    else
        DrawScene(mPage1, g);
    // Set again because the page just drawn may have left another font in place.
    g->SetFont(mDefaultFont);
    TakeUseGamesBase::Draw(g);
    // Comes last so that the overlays lie above the page and its controls.
    DrawOverlays(g);
}
