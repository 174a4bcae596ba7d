/*
 * Runs the full-screen notebook from arrival to leaving. Start covers the screen and queues SetUp,
 * which loads the scene, builds its buttons and texts, and opens the chapter and mode of the last
 * note. From then on chapter, mode and page index are the shared state: a handler changes them,
 * RefreshPageList refetches the notes if chapter or mode changed, and ShowPage fades the old page
 * out and queues ShowPageContent to fade the new one in. Leave runs the close callback, covers the
 * screen again, and then pops it and gives the cursor back.
 */
#include "screens/NotebookScreen.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/NotebookInfo.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "screens/MenuWidget.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <utility>

namespace {

constexpr const char* kNotebookSceneFile = "properties\\SceneNotebook.xml";
constexpr const char* kNotebookTextsFile = "properties\\localized\\Notebook.xml";
constexpr const char* kNotebookGroup = "Notebook";
constexpr const char* kNotebookPageSound = "SND_COMMON_NOTEBOOK_PAGE";
constexpr const char* kNotebookTutorialName = "NotebookScreen";
constexpr float kNotebookTutorialDelay = 0.3f;
// The bar of the notebook keeps its icon still for as long as the notebook is open.
constexpr float kNotebookIconFreezeSeconds = 1.0e6f;
// Offsets relative to where the bookmark stands. OnBookmarkEnter applies them and OnBookmarkLeave
// applies their negatives, so each pair of calls adds up to zero.
constexpr float kNotebookBookmarkHoverX = -3.0f;
constexpr float kNotebookBookmarkHoverY = -25.0f;
// The bookmark of the current mode stands off its resting place by the negative of this pair.
// SetUp and SetMode must use the same values, or the bookmarks drift with each switch.
constexpr float kNotebookBookmarkSlideX = 1.0f;
constexpr float kNotebookBookmarkSlideY = 10.0f;
constexpr float kNotebookGlowMinimum = 0.5f;

// Gives null when there is no application or no resource manager, so a caller may end up building
// a string with a null font.
Lume::Font* NotebookFont(Lume::LumeAppBase* app, const char* id)
{
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetFont(id) : nullptr;
}

// The result can be null, and ShowPageContent relies on that to tell whether a note has a sketch.
Lume::Image* NotebookImage(Lume::LumeAppBase* app, const std::string& id)
{
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}

// The renderable string set as the child called name of the clip at path.
void NotebookPlaceContent(Scene* scene, const std::string& path, const std::string& name,
                          const std::shared_ptr<Lume::TRenderable>& content)
{
    // A missing scene or clip is skipped quietly, so a scene file without one of the text or
    // sketch clips still gives a working screen.
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
    if (!clip)
        return;
    // The sketch is placed again on later pages under the same child name, so an existing child is
    // replaced. Adding each time would pile up one child per page.
    if (clip->FindChild(name))
        clip->ReplaceChild(content, name, true);
    else
        clip->AddChild(content, name);
}

} // namespace

// Prepares what does not need the scene: the notebook pointer, the resource group, the cursor to
// restore and the frozen icon of the bar. Clips, buttons and texts wait for SetUp, after the
// screen is covered.
NotebookScreen::NotebookScreen(Lume::LumeAppBase* app) : TakeUseGamesBase(app)
{
    Lume::LumeAppBase* owner = AppOrGlobal();
    mbLoadResources = true;
    // The notebook belongs to the game host and is only borrowed here. It may be null, so each use
    // in this class tests it first.
    mNotebook = Lume::GetGameHost().GetNotebookInfo();
    if (mbLoadResources)
        mResources = Lume::GetGameHost().FindGroupExtractor(kNotebookGroup);
    SetFont(NotebookFont(owner, "FONT_DEFAULT"));
    if (owner != nullptr)
        miSavedCursor = owner->GetCursor();
    SetCurrentSubGame(&mSubGame);
    if (mNotebook != nullptr)
        mNotebook->LoadFromProfile();
    // The menu is held through a more general type, and the icon can be frozen only if it really
    // is a TMenuWidget. Any other menu, or none, is left alone.
    if (auto* bar = dynamic_cast<TMenuWidget*>(mMenu.get()))
        bar->FreezeNoteIcon(kNotebookIconFreezeSeconds);
}

std::shared_ptr<NotebookScreen> NotebookScreen::Create(Lume::LumeAppBase* app, std::function<void()> onClose)
{
    auto screen = std::make_shared<NotebookScreen>(app);
    // The weak self pointer can be set only once a shared_ptr owns the object, which is why this
    // is done here and not in the constructor. A screen built directly does not get it from this
    // class.
    screen->mWeakSelf = screen;
    screen->mOnClose = std::move(onClose);
    return screen;
}

// --- Life cycle -------------------------------------------------------------------

void NotebookScreen::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    Start();
    // Background loading is started only when the group reports that it queued something.
    if (mbLoadResources && mResources.QueueLoad())
        Lume::StartGroupLoading();
}

// Clears both state flags, so the same object can go through set-up and leaving again. The scene
// is loaded only after the cover time, when the fade hides the change.
void NotebookScreen::Start()
{
    mbSetUp = false;
    mbLeaving = false;
    const float coverTime = FadeScreen();
    Reset();
    // The command is kept so that Leave can cancel a set-up that has not run yet.
    mSetUpCommand = QueueDelayedCall([this] { SetUp(); }, coverTime);
}

void NotebookScreen::Leave()
{
    // Exit2, Exit3 and a failed scene load all end here. Without this guard a second click during
    // the fade would run mOnClose again and pop a second screen.
    if (mbLeaving)
        return;
    mbLeaving = true;
    // A set-up still waiting for the fade would take the cursor after it was given back.
    if (mSetUpCommand && !mbSetUp)
        CancelCommand(mSetUpCommand);
    if (mOnClose)
        mOnClose();
    // The close callback has already run at this point, while the pop waits until the screen is
    // covered.
    const float coverTime = FadeScreen();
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

void NotebookScreen::Reset()
{
    // Our own sub-game is made current before the base class resets, so that whatever looks up the
    // current sub-game meanwhile finds this one.
    SetCurrentSubGame(&mSubGame);
    mSubGame.mItemSlots.clear();
    TakeUseGamesBase::Reset();
    mSubGame.Reset();
}

void NotebookScreen::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    if (mInventory)
        mInventory->UpdateIncomingItems();
    // Marked on each tick, so faders, wavers and sliding clips are redrawn without having to
    // report their changes.
    MarkDirty();
}

// Draws the scene from its root, then particles, then overlays on top. Nothing is drawn until a
// current sub-game with a scene exists.
void NotebookScreen::Draw(Lume::Graphics* g)
{
    if (GetCurrentSubGame() == nullptr || !GetCurrentSubGame()->mScene)
        return;
    Scene& scene = *GetCurrentSubGame()->mScene;
    const std::shared_ptr<ClipBase> picked = scene.FindObject("_root.Picked");
    // The held item is lent to the Picked clip for this one drawing, so it appears at that clip's
    // depth in the scene. The clip is emptied again at the end and does not keep the item between
    // frames.
    if (picked && GetHeldItem())
        picked->SetContent(std::shared_ptr<Lume::TRenderable>(GetHeldItem()));
    if (const std::shared_ptr<ClipBase> root = scene.GetRoot())
        root->Draw(g);
    DrawParticles(g);
    DrawOverlays(g);
    if (picked)
        picked->SetContent(std::shared_ptr<Lume::TRenderable>());
}

// --- Set-up -----------------------------------------------------------------------

float NotebookScreen::ReadVariable(const char* name) const
{
    std::wstring text;
    if (!mSubGame.mScene || !mSubGame.mScene->GetVarWString(name, text, L"")) {
        Lume::LogFormat("NotebookScreen: brak zmiennej '%s' w pliku '%s' - przyjmuję 0", name,
                        kNotebookSceneFile);
        return 0.0f;
    }
    wchar_t* end = nullptr;
    const float value = std::wcstof(text.c_str(), &end);
    // Trailing blanks are accepted but other leftovers are not: "0.5 " gives 0.5, while "0.5s"
    // stops at the s and gives 0.
    while (end != nullptr && *end != 0 && std::iswspace(wint_t(*end)))
        ++end;
    // The finite test also rejects "inf", "nan" and numbers too large for a float, which would
    // otherwise spread into times and positions.
    if (text.empty() || end == nullptr || *end != 0 || !std::isfinite(value)) {
        Lume::LogFormat("NotebookScreen: zmienna '%s' w pliku '%s' nie jest liczbą - przyjmuję 0", name,
                        kNotebookSceneFile);
        return 0.0f;
    }
    return value;
}

// An unknown id or a missing application gives an empty string, which ShowPage tests for when it
// picks the text of an empty page.
std::wstring NotebookScreen::Localized(const std::string& id) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetStringDefault(id, L"") : std::wstring();
}

// The order matters: scene first, then its variables, then the objects that use them, then the
// chapter, mode and page, and only then the first ShowPage, which needs the arrows and strings to
// exist.
void NotebookScreen::SetUp()
{
    // The command is running now, so the handle is dropped first. If the load below fails, Leave
    // then finds nothing to cancel.
    mSetUpCommand = nullptr;
    Reset();
    mSubGame.mScene->SetOwner(this);
    Lume::LumeAppBase* app = AppOrGlobal();
    // The localized texts must be loaded before the tooltips, bookmark labels and chapter title
    // are looked up below.
    if (app != nullptr)
        app->LoadProperties(kNotebookTextsFile, false);
    if (!mSubGame.mScene->Load(kNotebookSceneFile)) {
        Lume::LogFormat("NotebookScreen: nie mogę wczytać pliku '%s' - zamykam notatnik", kNotebookSceneFile);
        // mbSetUp stays false on this path, and Leave still fades, pops the screen and restores
        // the cursor saved by the constructor.
        Leave();
        return;
    }
    SetCurrentSubGame(&mSubGame);

    // These values must be read before CreateArrows, which copies the waver settings into its
    // modifiers.
    mfButtonsFadeTime = ReadVariable("ButtonsFadeTime");
    mfTextFadingTime = ReadVariable("TextFadingTime");
    mfWaverScale = ReadVariable("WaverScale");
    mfWaverSpeed = ReadVariable("WaverSpeed");
    // Damping is kept between 0 and 1, so 1.5 in the file becomes 1.
    mfWaverDamping = std::clamp(ReadVariable("WaverDamping"), 0.0f, 1.0f);
    mfBookmarkSlideTime = ReadVariable("BookmarkSlideTime");
    mfMapFadeTime = ReadVariable("MapFadeTime");
    // The freshly loaded bookmarks stand at rest. A flag left over from an earlier set-up would
    // make the next enter do nothing and the next leave shift the bookmark off its place.
    mbHoverLetters = false;
    mbHoverNotes = false;

    mExit2 = CreateActiveObjectFromDef("_root", "Exit2", "Exit2Def");
    mExit3 = CreateActiveObjectFromDef("_root", "Exit3", "Exit3Def");
    for (const std::shared_ptr<ActiveObject>& exit : {mExit2, mExit3})
        if (exit)
            exit->mOnClick = [this](ActiveObject&) { Leave(); };

    CreateMapButtons();
    CreateArrows();
    CreateBookmarks();
    CreateTexts();

    std::string code, name;
    std::int32_t type = 0;
    // Opens where the last note was found: its location code gives the chapter and its type gives
    // the mode. Without a last note the screen starts at chapter 1 in notes mode.
    if (mNotebook != nullptr && mNotebook->GetLastNote(code, name, type)) {
        msChapter = mNotebook->GetLocationChapter(code);
        mbLetters = type == Lume::NotebookInfo::kNoteLetter;
        RefreshPageList();
        // Starts on the last page: 4 notes give index 3. An empty list gives -1, which is raised
        // to 0.
        miPage = std::max<std::int32_t>(std::int32_t(mPageTexts.size()) - 1, 0);
    } else {
        // A moved temporary: g++ 12 warns of an overlapping copy when a literal is assigned here.
        msChapter = std::string("1");
        miPage = 0;
        mbLetters = false;
    }
    RefreshPageList();
    ShowPage();
    SetChapterGlow(msChapter, true);

    // The bookmark of the current mode is moved out and switched off by hand, because SetMode
    // moves both bookmarks and assumes that one of them is already out.
    const std::shared_ptr<ActiveObject>& current = mbLetters ? mBookmarkLetters : mBookmarkNotes;
    SlideClip(mbLetters ? "_root.BookmarkLetters" : "_root.BookmarkNotes", -kNotebookBookmarkSlideX,
              -kNotebookBookmarkSlideY);
    if (current)
        current->mSetActive(false);

    if (mNotebook != nullptr) {
        // Discovered chapters and locations are made visible at alpha 0 and faded in together. One
        // whose clip has no image fader is skipped and its visibility is not changed.
        const std::vector<std::string> chapters = mNotebook->GetDiscoveredChapters();
        for (const std::string& chapter : chapters)
            if (const std::shared_ptr<Lume::TFader> fader = ImageFader("_root.MAP_" + chapter)) {
                SetVisible("_root.MAP_" + chapter, true);
                fader->SetAlpha(0.0f);
                Lume::QueueFaderCommand(fader, GetCommandManager(), true, mfMapFadeTime, 0.0f);
            }
        const std::vector<std::string> codes = mNotebook->GetDiscoveredLocations();
        for (const std::string& location : codes)
            if (const std::shared_ptr<Lume::TFader> fader = ImageFader("_root.ICON_" + location + ".icon")) {
                SetVisible("_root.ICON_" + location + ".icon", true);
                fader->SetAlpha(0.0f);
                Lume::QueueFaderCommand(fader, GetCommandManager(), true, mfMapFadeTime, 0.0f);
            }
    }

    ShowMajorHint(true);
    // The short delay lets the page begin to appear before the first hint.
    AddCommand([this] { TutorialStep(0); }, 0.0f, kNotebookTutorialDelay);

    if (app != nullptr) {
        // The cursor is saved again, since it may have changed between construction and the end of
        // the cover fade. Leave restores this later value.
        miSavedCursor = app->GetCursor();
        app->SetCursor(0);
    }
    if (mMenu) {
        mMenu->BringButtonsToFront();
        mMenu->LockButtons(true);
        mMenu->SetYesNoOnly(true);
    }
    // Set last, so it means that the whole set-up has been done. An early return above leaves it
    // false.
    mbSetUp = true;
}

void NotebookScreen::CreateMapButtons()
{
    // Cleared first, so a repeated set-up does not keep buttons that belong to the previous scene.
    mMapButtons.clear();
    if (mNotebook == nullptr)
        return;
    const std::vector<std::string> codes = mNotebook->GetDiscoveredLocations();
    for (const std::string& code : codes) {
        // The "ICON_" prefix is a contract with OnMapClick, which cuts it off to get the location
        // code back.
        const std::string name = "ICON_" + code;
        const std::shared_ptr<ActiveObject> icon =
            CreateActiveObjectFromDef("_root", name.c_str(), "MapButtonDef");
        if (!icon)
            continue;
        const std::string glow = "_root." + name + ".glow";
        icon->mOnClick = [this](ActiveObject& object) { OnMapClick(object.GetName()); };
        // The glow path is captured by value, because the local string is gone by the time the
        // mouse enters.
        icon->mOnMouseEnter = [this, glow] { SetVisible(glow, true); };
        icon->mOnMouseLeave = [this, glow] { SetVisible(glow, false); };
        icon->SetTooltipText(Localized("NOTE_LOCATION_NAME_" + code));
        mMapButtons.push_back(icon);
    }
}

void NotebookScreen::CreateArrows()
{
    Scene* scene = mSubGame.mScene.get();
    // Makes a new modifier on each call, so the two arrows can move independently. It starts
    // disabled and is switched on only while the mouse is over its arrow.
    const auto makeWaver = [this] {
        auto waver = std::make_shared<TWaver>();
        waver->mfAmplitudeX = mfWaverScale;
        waver->mfAmplitudeY = mfWaverScale;
        waver->mfSpeedX = mfWaverSpeed;
        waver->mfSpeedY = mfWaverSpeed;
        waver->mfDampingX = mfWaverDamping;
        waver->mfDampingY = mfWaverDamping;
        waver->mbEnabled = false;
        return waver;
    };
    mWaverLeft = nullptr;
    mWaverRight = nullptr;
    if (const std::shared_ptr<ClipBase> clip = scene->FindObject("_root.ArrowLeft.ArrowClip")) {
        mWaverLeft = makeWaver();
        clip->SetModifier(mWaverLeft);
    }
    if (const std::shared_ptr<ClipBase> clip = scene->FindObject("_root.ArrowRight.ArrowClip")) {
        mWaverRight = makeWaver();
        clip->SetModifier(mWaverRight);
    }
    mArrowLeft = CreateActiveObjectFromDef("_root.ArrowLeft", "ArrowClip", "ArrowButtonDef");
    mArrowRight = CreateActiveObjectFromDef("_root.ArrowRight", "ArrowClip", "ArrowButtonDef");
    for (const bool left : {true, false}) {
        const std::shared_ptr<ActiveObject>& arrow = left ? mArrowLeft : mArrowRight;
        if (!arrow)
            continue;
        const std::string glow =
            std::string(left ? "_root.ArrowLeft" : "_root.ArrowRight") + ".ArrowClip.glow";
        // The side is captured by value, as the loop variable no longer exists when the click
        // comes.
        arrow->mOnClick = [this, left](ActiveObject&) { left ? PreviousPage() : NextPage(); };
        arrow->mOnMouseEnter = [this, left, glow] {
            // Both wavers are required even though only one is used, so a scene that lacks either
            // arrow clip gets no hover effect on the other one either.
            if (!mWaverLeft || !mWaverRight)
                return;
            SetVisible(glow, true);
            (left ? mWaverLeft : mWaverRight)->mbEnabled = true;
        };
        arrow->mOnMouseLeave = [this, left, glow] {
            if (!mWaverLeft || !mWaverRight)
                return;
            SetVisible(glow, false);
            (left ? mWaverLeft : mWaverRight)->mbEnabled = false;
        };
        // Arrows start switched off. ShowPage turns them on once the number of pages is known.
        arrow->mSetActive(false);
    }
}

void NotebookScreen::CreateBookmarks()
{
    mBookmarkLetters = CreateActiveObjectFromDef("_root", "BookmarkLetters", "BookmarkButtonDef");
    mBookmarkNotes = CreateActiveObjectFromDef("_root", "BookmarkNotes", "BookmarkButtonDef");
    for (const std::shared_ptr<ActiveObject>& bookmark : {mBookmarkLetters, mBookmarkNotes}) {
        if (!bookmark)
            continue;
        // One loop serves both bookmarks, so the side is worked out from the word "Letters" in the
        // clip path or the object name. Renaming those clips in the scene would break the mode
        // switch.
        const bool letters = bookmark->GetClipPath().find("Letters") != std::string::npos ||
                             bookmark->GetName().find("Letters") != std::string::npos;
        bookmark->mOnClick = [this, letters](ActiveObject&) { letters ? ShowLetters() : ShowNotes(); };
        bookmark->mOnMouseEnter = [this, letters] { OnBookmarkEnter(letters); };
        bookmark->mOnMouseLeave = [this, letters] { OnBookmarkLeave(letters); };
    }
}

// Page text, chapter title and page number are kept as members because ShowPageContent rewrites
// them on each turn. The bookmark labels do not change afterwards, so only the scene holds on to
// them.
void NotebookScreen::CreateTexts()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    Scene* scene = mSubGame.mScene.get();
    Lume::Font* textFont = NotebookFont(app, "FONT_NOTEBOOK_TEXT");
    const auto makeText = [textFont](int wrapWidth, int justification) {
        // The initial text is a filler that the first ShowPageContent overwrites.
        auto text = std::make_shared<Lume::TRenderableString>(L"zaslepka", textFont, false);
        text->SetColor(56, 43, 34, 255, false);
        text->SetWrapWidth(wrapWidth, false);
        text->SetJustification(justification, true);
        return text;
    };
    mTextString = makeText(370, -1);
    mChapterString = makeText(1024, 0);
    mPageNrString = makeText(1024, 0);
    NotebookPlaceContent(scene, "_root.Text", "TextObj", mTextString);
    NotebookPlaceContent(scene, "_root.ChapterNameText", "TextObj", mChapterString);
    NotebookPlaceContent(scene, "_root.PageNrText", "TextObj", mPageNrString);

    Lume::Font* labelFont = NotebookFont(app, "FONT_NOTEBOOK_BOOKMARKS");
    const std::pair<const char*, const char*> labels[] = {{"_root.BookmarkLetters.text", "NOTE_LETTERS"},
                                                          {"_root.BookmarkNotes.text", "NOTE_NOTES"},
                                                          {"_root.BookmarkMap.text", "NOTE_MAP_CONTEXT"}};
    for (const auto& [path, id] : labels) {
        auto label = std::make_shared<Lume::TRenderableString>(Localized(id), labelFont, false);
        label->SetColor(255, 255, 255, 255, false);
        label->SetJustification(0, true);
        NotebookPlaceContent(scene, path, "string", label);
    }
    miPage = 0;
}

// --- Pages ------------------------------------------------------------------------

void NotebookScreen::RefreshPageList()
{
    mPageTexts.clear();
    mPageNames.clear();
    if (mNotebook == nullptr)
        return;
    // The masks do not overlap: letters use bit value 1, and notes use 6, which is 2 and 4
    // together. The names come back through the last argument, and ShowPageContent looks them up
    // with the same index as the texts.
    mPageTexts = mNotebook->CollectNotes(msChapter, mbLetters ? kLettersMask : kNotesMask, mPageNames);
}

// Null means that the clip is missing or does not hold an image of the expected type. Callers
// treat both as nothing to fade.
std::shared_ptr<Lume::TFader> NotebookScreen::ImageFader(const std::string& path) const
{
    const std::shared_ptr<ClipBase> clip = mSubGame.mScene ? mSubGame.mScene->FindObject(path) : nullptr;
    if (!clip)
        return nullptr;
    if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetRenderable()))
        return image->GetFader();
    return nullptr;
}

// First half of a page turn. The new strings and arrow states are stored at once, while the old
// content is still visible and fading out; ShowPageContent puts the strings on screen afterwards.
void NotebookScreen::ShowPage()
{
    const std::int32_t count = std::int32_t(mPageTexts.size());
    msPageText = miPage >= 0 && miPage < count ? mPageTexts[std::size_t(miPage)] : std::wstring();
    // With 5 pages and index 0 the right arrow is on (0 < 4) and the left is off. At index 4 it is
    // the other way round.
    if (mArrowRight)
        mArrowRight->mSetActive(miPage < count - 1);
    if (mArrowLeft)
        mArrowLeft->mSetActive(miPage > 0);
    if (msPageText.empty()) {
        if (mArrowRight)
            mArrowRight->mSetActive(false);
        if (mArrowLeft)
            mArrowLeft->mSetActive(false);
        msPageText = Localized("NOTE_EMPTY_PAGE");
        // A single space stands in when even the localized text for an empty page is missing, so
        // the string is not left empty.
        if (msPageText.empty())
            msPageText = L" ";
    }
    msChapterTitle = Localized("NOTE_CHAPTER_NAME_" + msChapter);
    if (count > 0) {
        wchar_t number[32];
        // The index counts from 0 and the display from 1, so index 0 of 5 shows "1/5". Two 32-bit
        // numbers, the slash and the terminator need at most 24 characters, which fits the buffer.
        std::swprintf(number, 32, L"%d/%d", miPage + 1, count);
        msPageNumber = number;
    } else {
        msPageNumber = L" ";
    }

    for (const auto& text : {mTextString, mChapterString, mPageNrString})
        if (text)
            Lume::QueueFaderCommand(text->GetFader(), GetCommandManager(), false, mfTextFadingTime, 0.0f);
    // A quick second turn can arrive while an arrow is still fading in. That command is cancelled
    // so it does not work against the fade-out queued next.
    for (std::shared_ptr<TCommand>* fade : {&mArrowFadeLeft, &mArrowFadeRight})
        if (*fade) {
            CancelCommand(*fade);
            *fade = nullptr;
        }
    for (const char* image :
         {"_root.ArrowLeft.ArrowClip.image", "_root.ArrowRight.ArrowClip.image", "_root.Sketch.image"})
        if (const std::shared_ptr<Lume::TFader> fader = ImageFader(image))
            Lume::QueueFaderCommand(fader, GetCommandManager(), false, mfTextFadingTime, 0.0f);
    // Waits for the fade-out to finish. The call reads the members when it runs, so after two
    // quick turns both calls show the latest page.
    QueueDelayedCall([this] { ShowPageContent(); }, std::max(mfTextFadingTime, 0.0f));
}

void NotebookScreen::ShowPageContent()
{
    const std::pair<const std::shared_ptr<Lume::TRenderableString>*, const std::wstring*> texts[] = {
        {&mTextString, &msPageText}, {&mChapterString, &msChapterTitle}, {&mPageNrString, &msPageNumber}};
    for (const auto& [text, value] : texts) {
        if (!*text)
            continue;
        (*text)->SetText(*value);
        Lume::QueueFaderCommand((*text)->GetFader(), GetCommandManager(), true, mfTextFadingTime, 0.0f);
    }
    for (const bool left : {true, false}) {
        const std::shared_ptr<ActiveObject>& arrow = left ? mArrowLeft : mArrowRight;
        std::shared_ptr<TCommand>& fade = left ? mArrowFadeLeft : mArrowFadeRight;
        // A switched-off arrow is not faded back in, so after the fade-out of ShowPage it stays
        // hidden on the first or last page.
        if (!arrow || !arrow->IsActive())
            continue;
        if (fade)
            CancelCommand(fade);
        fade = nullptr;
        if (const std::shared_ptr<Lume::TFader> fader =
                ImageFader(left ? "_root.ArrowLeft.ArrowClip.image" : "_root.ArrowRight.ArrowClip.image"))
            fade = Lume::QueueFaderCommand(fader, GetCommandManager(), true, mfTextFadingTime, 0.0f);
    }
    if (miPage >= 0 && std::size_t(miPage) < mPageNames.size()) {
        // The sketch is found by the note's name. If there is no such image, the previous sketch
        // stays in its clip, already faded out by ShowPage.
        const std::string id = "IMAGE_NOTE_SKETCH_" + mPageNames[std::size_t(miPage)];
        if (Lume::Image* image = NotebookImage(AppOrGlobal(), id)) {
            auto sketch = std::make_shared<Lume::TImageExRenderable>(image);
            NotebookPlaceContent(mSubGame.mScene.get(), "_root.Sketch", "image", sketch);
            // Alpha is set to 0 before the fade, otherwise the new sketch could flash at full
            // strength until the fade-in begins.
            sketch->GetFader()->SetAlpha(0.0f);
            Lume::QueueFaderCommand(sketch->GetFader(), GetCommandManager(), true, mfTextFadingTime, 0.0f);
        }
    }
}

void NotebookScreen::NextPage()
{
    // On the last of 5 pages the index is 4, and 4 + 1 reaches the count, so nothing changes and
    // no sound is played. The check also covers an empty list.
    if (miPage + 1 >= std::int32_t(mPageTexts.size()))
        return;
    ++miPage;
    ShowPage();
    PlaySound(kNotebookPageSound, 0, 1.0, false, 0.0f, false);
}

void NotebookScreen::PreviousPage()
{
    if (miPage <= 0)
        return;
    --miPage;
    ShowPage();
    PlaySound(kNotebookPageSound, 0, 1.0, false, 0.0f, false);
}

// --- Modes and the map --------------------------------------------------------------

void NotebookScreen::SlideClip(const std::string& path, float dx, float dy)
{
    const std::shared_ptr<ClipBase> clip = mSubGame.mScene ? mSubGame.mScene->FindObject(path) : nullptr;
    if (!clip)
        return;
    // Written as a negation so that zero, negative and NaN times all jump straight to the target.
    // This also keeps the divisions below away from zero.
    if (!(mfBookmarkSlideTime > 0.0f)) {
        clip->Translate(Lume::LumeVector2{dx, dy});
        return;
    }
    // The move is given as a speed and a duration: an offset of -25 over 0.5 seconds is passed as
    // -50 for 0.5 seconds.
    MoveTransform(clip->GetTransform(), dx / mfBookmarkSlideTime, dy / mfBookmarkSlideTime,
                  mfBookmarkSlideTime, 0.0f, false);
}

// Switches mode and returns to the first page, unlike a chapter change, which opens the last one.
// The slides are relative, so this should be called only when the mode really changes; the current
// bookmark is switched off for that reason as well.
void NotebookScreen::SetMode(bool letters)
{
    mbLetters = letters;
    miPage = 0;
    RefreshPageList();
    ShowPage();
    // For letters the sign is 1: the letters bookmark moves by (-1, -10) and the notes one by (1,
    // 10), back to its resting place. For notes both moves are reversed.
    const float sign = letters ? 1.0f : -1.0f;
    SlideClip("_root.BookmarkLetters", -sign * kNotebookBookmarkSlideX, -sign * kNotebookBookmarkSlideY);
    SlideClip("_root.BookmarkNotes", sign * kNotebookBookmarkSlideX, sign * kNotebookBookmarkSlideY);
    if (mBookmarkNotes)
        mBookmarkNotes->mSetActive(letters);
    if (mBookmarkLetters)
        mBookmarkLetters->mSetActive(!letters);
}

void NotebookScreen::ShowLetters()
{
    SetMode(true);
}

void NotebookScreen::ShowNotes()
{
    SetMode(false);
}

void NotebookScreen::OnBookmarkEnter(bool letters)
{
    // The flag pairs the slides: repeated enters move the bookmark once, and a leave without an
    // enter does not move it at all.
    bool& hover = letters ? mbHoverLetters : mbHoverNotes;
    if (hover)
        return;
    hover = true;
    SlideClip(letters ? "_root.BookmarkLetters" : "_root.BookmarkNotes", kNotebookBookmarkHoverX,
              kNotebookBookmarkHoverY);
}

void NotebookScreen::OnBookmarkLeave(bool letters)
{
    bool& hover = letters ? mbHoverLetters : mbHoverNotes;
    if (!hover)
        return;
    hover = false;
    SlideClip(letters ? "_root.BookmarkLetters" : "_root.BookmarkNotes", -kNotebookBookmarkHoverX,
              -kNotebookBookmarkHoverY);
}

void NotebookScreen::OnMapClick(const std::string& objectName)
{
    if (mNotebook == nullptr || objectName.size() < 5)
        return;
    // The first 5 characters are "ICON_", so "ICON_A1" asks for the chapter of location "A1".
    // Shorter names are refused above, since substr throws when the start lies past the end.
    const std::string chapter = mNotebook->GetLocationChapter(objectName.substr(5));
    if (chapter == msChapter)
        return;
    // The old glow has to be switched off before msChapter is overwritten, because its clip path
    // is built from the chapter name.
    SetChapterGlow(msChapter, false);
    msChapter = chapter;
    SetChapterGlow(msChapter, true);
    RefreshPageList();
    miPage = std::max<std::int32_t>(std::int32_t(mPageTexts.size()) - 1, 0);
    ShowPage();
}

void NotebookScreen::SetChapterGlow(const std::string& chapter, bool on)
{
    const std::string path = "_root.MAP_" + chapter + "_GLOW";
    const std::shared_ptr<ClipBase> clip = mSubGame.mScene ? mSubGame.mScene->FindObject(path) : nullptr;
    if (!clip)
        return;
    // The glow fader may be either the clip's renderable or its content, so both are tried before
    // giving up.
    auto fader = std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetRenderable());
    if (!fader)
        fader = std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent());
    if (!fader)
        return;
    if (on) {
        // While on, the minimum alpha keeps the glow from sinking below 0.5. Switching off first
        // lowers that limit to 0.
        fader->SetMinAlpha(kNotebookGlowMinimum);
        Fade(path, 0.0f, true);
    } else {
        fader->SetMinAlpha(0.0f);
        SetAlpha(path, false, true);
    }
}

// --- Tutorial -----------------------------------------------------------------------

void NotebookScreen::TutorialStep(int step)
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (profile && profile->HasCompleted(kNotebookTutorialName))
        return;
    const auto next = [this, step] { TutorialStep(step + 1); };
    // Null when no location has been discovered. Step 1 then shows its hint at a fixed position
    // and points no arrow.
    Lume::Widget* firstButton =
        !mMapButtons.empty() && mMapButtons.front() ? mMapButtons.front()->GetButton().get() : nullptr;
    switch (step) {
    case 0:
        ShowTutorialText(Localized("TUT_HINT_1"), next, true);
        break;
    case 1:
        if (!mMapButtons.empty()) {
            ShowTutorialText(Localized("TUT_HINT_2"), next, true);
            PointTutorialArrowAt(firstButton, {}, 0);
        } else {
            ShowTutorialTextAt(Localized("TUT_HINT_2"), 333.0f, 240.0f, next, true);
        }
        break;
    case 2:
        if (!mMapButtons.empty())
            HideTutorialArrow(firstButton);
        ShowTutorialTextAt(Localized("TUT_HINT_3"), 700.0f, 230.0f, next, true);
        break;
    case 3:
        ShowTutorialTextAt(Localized("TUT_HINT_4"), 601.0f, 734.0f, next, true);
        break;
    case 4:
        HideTutorialArrow(firstButton);
        // Recorded only after the last hint, so a player who leaves halfway sees the tutorial from
        // the start next time.
        if (profile)
            profile->AddCompleted(kNotebookTutorialName);
        if (mMenu)
            mMenu->LockButtons(true);
        break;
    default:
        break;
    }
}
