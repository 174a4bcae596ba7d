// The riddle chest's screen on the minigame frame: the start with the set-up
// behind the fade, the teeth, the letter buttons, the question and answer
// texts, the signs, the solved riddle and the next one, the finish with the
// chest's opening, the skip, the leave and the riddle index kept in the
// profile.
#include "minigames/RiddleGame.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "minigames/MinigameFrame.h"
#include "resources/ResourceManager.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Runs the riddle chest from set-up to leaving. AddedToManager queues SetUp behind the fade; it
// loads the scene, lays out teeth and hidden buttons, and shows the riddle at miRiddle. Each
// solved riddle passes through RiddleSolved, which either queues StartNextRiddle or calls Finish;
// a skip goes straight to Finish. Finish opens the chest and queues Leave for when the opening is
// over. mbBusy blocks the letter buttons in between, and mbPrepared lets a repeated SetUp keep the
// letters as they stood.
constexpr const char* kRiddleToothImage = "IMAGE_DUNGEON_RIDDLE_TOOTH_%02d";
constexpr const char* kRiddleQuestionFont = "FONT_DUNGEON_RIDDLE_QUESTION";
constexpr const char* kRiddleAnswerFont = "FONT_DUNGEON_RIDDLE_ANSWER";
// The given letter and the letters a hint fixed.
const Lume::Color kRiddleFixedColor(254, 254, 98, 255);

// Looked up once and kept by reference. An entry under this key has to exist, as the result is
// dereferenced at once.
const sMinigameFrameValues& RiddleFrameValues()
{
    static const sMinigameFrameValues& values = *FindMinigameFrameValues("TRiddleGame");
    return values;
}

// Null without an application; the image and font helpers below pass that null on to their
// callers.
Lume::ResourceManager* RiddleResources(const TRiddleGame& chest)
{
    Lume::LumeAppBase* app = chest.AppOrGlobal();
    return app != nullptr ? app->mpResourceManager.get() : nullptr;
}

// Teeth are numbered from 1 with two digits, so tooth 1 asks for IMAGE_DUNGEON_RIDDLE_TOOTH_01.
Lume::Image* RiddleToothImage(const TRiddleGame& chest, int tooth)
{
    Lume::ResourceManager* resources = RiddleResources(chest);
    if (resources == nullptr)
        return nullptr;
    char id[64];
    std::snprintf(id, sizeof id, kRiddleToothImage, tooth);
    return resources->GetImage(id).GetImage();
}

Lume::Font* RiddleFont(const TRiddleGame& chest, const char* id)
{
    Lume::ResourceManager* resources = RiddleResources(chest);
    return resources != nullptr ? resources->GetFont(id) : nullptr;
}

// Builds a scene path from a kind and a number counted from 1: "Sign" and 3 give "_root.Sign3".
std::string RiddleSignPath(const char* kind, int number)
{
    return std::string("_root.") + kind + std::to_string(number);
}

// The first image of the clip: its content when that is an image, else the
// first found depth-first among its children.
std::shared_ptr<ClipBase> RiddleFirstImageClip(const std::shared_ptr<ClipBase>& clip)
{
    // A null child ends its own branch only; the search goes on with the next one.
    if (!clip)
        return nullptr;
    if (std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()))
        return clip;
    for (int i = 0; i < clip->GetChildCount(); ++i)
        if (std::shared_ptr<ClipBase> found = RiddleFirstImageClip(clip->GetChild(i)))
            return found;
    return nullptr;
}

} // namespace

// The property files are loaded before ReadRiddles, and the stored index is read last because its
// upper limit comes from the number of riddles. With mbPrepared still false, the first SetUp
// builds the question texts and scrambles the letters.
TRiddleGame::TRiddleGame(const std::string& riddleName, const std::string& letter, Lume::LumeAppBase* app,
                         bool ownGroup)
    : TakeUseGamesBase(app), msRiddleName(riddleName), msLetter(letter), mbOwnGroup(ownGroup)
{
    if (mbOwnGroup)
        mGroup = LookUpGroup(RiddleFrameValues().group);
    mSubGame.mScene->SetOwner(this);
    if (app) {
        app->LoadProperties("properties\\localized\\" + msRiddleName + ".xml", false);
        app->LoadProperties("properties\\localized\\Riddle_Common.xml", false);
    }
    ReadRiddles();
    mbWon = false;
    mbPrepared = false;
    // The stored index is kept within the riddles read.
    const int32_t last = std::max<int32_t>(int32_t(mRiddles.size()) - 1, 0);
    miRiddle = ReadProgress(ProfileKey(), RiddleFrameValues().keyDefault, 0, last);
}

TRiddleGame::~TRiddleGame()
{
    ClearLetterButtons();
}

std::string TRiddleGame::ProfileKey() const
{
    return MinigameProfileKey(RiddleFrameValues(), msLetter);
}

void TRiddleGame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    Start();
    if (mbOwnGroup)
        QueueGroupLoad(mGroup);
}

void TRiddleGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    // At most the last riddle read, as the constructor reads it back.
    const int32_t last = std::max<int32_t>(int32_t(mRiddles.size()) - 1, 0);
    // Solving the last riddle leaves miRiddle one past the end. With five riddles read, a 5 is
    // written as 4 at most, so a finished chest starts again at its last riddle.
    WriteProgress(ProfileKey(), std::min<int32_t>({miRiddle, kMaxRiddles - 1, last}));
    TakeUseGamesBase::RemovedFromManager(manager);
}

void TRiddleGame::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    // Marked on each tick, so that the screen is redrawn even when no letter has changed.
    MarkDirty();
}

void TRiddleGame::Draw(Lume::Graphics* g)
{
    // Drawn before the base class, so whatever the base draws lands on top of the scene.
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

void TRiddleGame::ButtonDepress(int id, int button)
{
    TakeUseGamesBase::ButtonDepress(id, button);
    // Gets the id of every button on the screen; LetterButtonClicked ignores those outside its own
    // range.
    LetterButtonClicked(id);
}

void TRiddleGame::Start()
{
    QueueSetUpAfterFade(
        *this, [this] { SetUp(); }, eSetUpForm::Command);
}

// The order matters. The scene has to be loaded before signs, teeth and buttons look up their
// places in it, and the question texts have to exist before NewRiddle shows one. Running this
// again rebuilds the scene but keeps the prepared letters.
void TRiddleGame::SetUp()
{
    const sMinigameFrameValues& values = RiddleFrameValues();
    Reset();
    mbBusy = false;
    Scene& scene = *mSubGame.mScene;
    scene.Clear();
    scene.Load("properties\\SceneRiddle_" + msLetter + ".xml");
    SetCurrentSubGame(&mSubGame);
    // miRiddle counts the riddles already solved: at 2, signs 0 and 1 are shown lit, which are
    // Sign1 and Sign2 in the scene.
    for (int i = 0; i < miRiddle; ++i)
        ShowSolvedSign(i);
    AddTeeth();
    PlaceMenu(*this, scene);
    PrepareSceneImage(scene, "_root.Background");
    CreateLetterButtons();
    if (!mbPrepared)
        BuildQuestionTexts();
    // Scrambles on the first set-up only. Later ones show the same letters again, though NewRiddle
    // still clears the locks.
    NewRiddle(!mbPrepared);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        // The inventory panel at once, then the turn to the minigame's: a
        // chest opened again finds its bar still in the minigame's panel,
        // where the turn would be skipped and the check run at once.
        menu->SetMode(0);
        menu->ChangeMode(2, [this] { CheckEndButton(); });
    }
    ShowMajorHint(false);
    ShowRestartControl(*this);
    TutorialStep(0);
    LoadQuestionHintsOnce(*this, values.questionHints0, 0);
    PlaySound("SND_COMMON_MG_START");
    // Set at the end, because both tests of it above need the value from before this set-up.
    mbPrepared = true;
}

// --- Teeth, buttons and texts ------------------------------------------------------------

int TRiddleGame::ToothWidth() const
{
    // The first tooth sets the spacing for letters and buttons alike, so both keep the same grid
    // even when the image is not there.
    const Lume::Image* tooth = RiddleToothImage(*this, 1);
    return tooth != nullptr ? tooth->GetCelWidth() : kDefaultToothWidth;
}

void TRiddleGame::AddTeeth()
{
    // The clips of an earlier set-up belong to the scene contents just cleared, and a tooth that
    // cannot be added must stay null for OpenChest to skip it.
    mTeeth.fill(nullptr);
    const std::shared_ptr<ClipBase> teeth = mSubGame.mScene->FindObject("_root.Teeth");
    if (!teeth) {
        Lume::LogFormat("TRiddleGame: the scene has no '_root.Teeth'; the chest shows no teeth");
        return;
    }
    for (int k = 0; k < kTeeth; ++k) {
        Lume::Image* image = RiddleToothImage(*this, k + 1);
        const std::shared_ptr<ClipBase> tooth =
            teeth->AddChild(std::make_shared<Lume::TImageExRenderable>(image), "");
        if (!tooth)
            continue;
        // Teeth stand side by side from the left edge of their parent: at 50 pixels wide, the
        // tooth with k = 3 sits at x = 150.
        tooth->SetTranslation(float(k * (image != nullptr ? image->GetCelWidth() : kDefaultToothWidth)),
                              0.0f);
        mTeeth[size_t(k)] = tooth;
    }
}

void TRiddleGame::ClearLetterButtons()
{
    // A button that already lost its parent has nothing to be removed from and is only dropped
    // from the list.
    for (const std::shared_ptr<Lume::ButtonWidget>& button : mLetterButtons)
        if (button && button->mParent != nullptr)
            button->mParent->RemoveWidget(button.get());
    mLetterButtons.clear();
}

void TRiddleGame::CreateLetterButtons()
{
    // SetUp can run more than once; without this, the old buttons would stay in their container
    // beside the new ones.
    ClearLetterButtons();
    const Lume::LumeVector2 at = mSubGame.mScene->FindTransform("_root.Answer")->GetWorldPosition();
    const int width = ToothWidth();
    Lume::Font* font = RiddleFont(*this, kRiddleAnswerFont);
    const int height = font != nullptr ? font->GetHeight() : 0;
    // One button for each tooth, not each letter, so the same set serves answers of any length.
    // The id carries the tooth's index, which LetterButtonClicked turns back into a position.
    for (int i = 0; i < kTeeth; ++i) {
        std::shared_ptr<Lume::ButtonWidget> button =
            CreateButton(nullptr, L"", nullptr, kFirstLetterButton + i);
        // The width is 4 pixels short of the tooth's, which leaves a gap between neighbours: at 50
        // pixels, button 2 starts 100 pixels in and is 46 wide.
        button->ResizeButton(int(float(i * width) + at.x), int(at.y), width - 4, height);
        // The letters on show come from ShowAnswer. The button itself is neither drawn nor
        // visible, yet still takes clicks.
        button->mBtnNoDraw = true;
        button->SetVisible(false);
        button->SetHitWhenHidden(true);
        mLetterButtons.push_back(std::move(button));
    }
}

void TRiddleGame::BuildQuestionTexts()
{
    // Each riddle adds two entries, white text and then its black shadow. ShowQuestion counts on
    // this order and on there being exactly two per riddle.
    mQuestionTexts.clear();
    Lume::Font* font = RiddleFont(*this, kRiddleQuestionFont);
    for (const sRiddle& riddle : mRiddles) {
        for (const Lume::Color& color : {Lume::Color(255, 255, 255, 255), Lume::Color(0, 0, 0, 255)}) {
            auto text = std::make_shared<Lume::TRenderableString>(riddle.question, font, false);
            text->SetColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha(), false);
            text->SetWrapWidth(kQuestionWrap, false);
            text->SetJustification(0, false);
            text->UpdateJustificationOffset(-1);
            text->Render();
            mQuestionTexts.push_back(std::move(text));
        }
    }
}

void TRiddleGame::ShowQuestion()
{
    // Riddle 3 uses entry 6 for the text and entry 7 for the shadow. A negative index wraps here,
    // but the test below returns before it is used.
    const size_t text = size_t(miRiddle) * 2;
    if (miRiddle < 0 || text + 2 > mQuestionTexts.size() || !mSubGame.mScene)
        return;
    Scene& scene = *mSubGame.mScene;
    // The rendered strings stay in mQuestionTexts and are only wrapped in new trees, so showing a
    // question again needs no new rendering.
    scene.PlaceObject("_root.Question", std::make_shared<Lume::TTransformTree>(mQuestionTexts[text]),
                      "Question", true);
    scene.PlaceObject("_root.QuestionShadow",
                      std::make_shared<Lume::TTransformTree>(mQuestionTexts[text + 1]), "QuestionShadow",
                      true);
}

// Builds the whole word anew from row 0 and the locks, so it has to be called after either of them
// changes. It is built a second time in black when the scene has a place for the shadow.
void TRiddleGame::ShowAnswer()
{
    if (!mSubGame.mScene || !mSubGame.mScene->FindObject("_root.Answer"))
        return;
    Lume::Font* font = RiddleFont(*this, kRiddleAnswerFont);
    const int width = ToothWidth();
    const auto build = [&](bool shadow) {
        auto tree = std::make_shared<Lume::TTransformTree>();
        for (int i = 0; i < miAnswerLength; ++i) {
            auto letter = std::make_shared<Lume::TRenderableString>(std::wstring(1, mLetters[0][size_t(i)]),
                                                                    font, false);
            // Position 0 counts as fixed without a lock, as its letter is given from the start.
            const Lume::Color color = shadow                           ? Lume::Color(0, 0, 0, 255)
                                      : (i == 0 || mLocked[size_t(i)]) ? kRiddleFixedColor
                                                                       : Lume::Color(255, 255, 255, 255);
            letter->SetColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha(), false);
            letter->SetWrapWidth(width, false);
            letter->SetJustification(0, false);
            letter->SetOffset(0, letter->miYOffset);
            letter->Render();
            auto node = std::make_shared<Lume::TTransformTree>(letter);
            node->SetTranslation(float(width * i + kLetterInset), 0.0f);
            tree->AddChild(node);
        }
        // Shifts the word onto its teeth. LetterButtonClicked subtracts the same offset, so a
        // click lands on the letter seen there.
        tree->SetTranslation(float(width * AnswerOffset()), 0.0f);
        return tree;
    };
    mSubGame.mScene->PlaceObject("_root.Answer", build(false), "Answer", true);
    if (mSubGame.mScene->FindObject("_root.AnswerShadow"))
        mSubGame.mScene->PlaceObject("_root.AnswerShadow", build(true), "AnswerShadow", true);
}

// --- Signs, riddles and the finish -------------------------------------------------------

void TRiddleGame::LightSign(int n)
{
    // The index counts from 0 and the scene names from 1, so riddle 0 lights Sign1 and
    // SignParticle1. Sign and particles are looked up separately; either may be absent.
    if (n < 0 || n >= kMaxRiddles || !mSubGame.mScene)
        return;
    Scene& scene = *mSubGame.mScene;
    if (const auto sign = scene.GetObjectContentAs<Lume::TFaderInf>(RiddleSignPath("Sign", n + 1)))
        sign->Restart();
    if (const std::shared_ptr<ClipBase> place = scene.FindObject(RiddleSignPath("SignParticle", n + 1))) {
        const Lume::LumeVector2 at = place->GetWorldPosition();
        SpawnParticles("PARTICLE_ANCIENT_CHEST_SIGN" + std::to_string(n + 1) + "_WIN", at.x, at.y, true);
    }
}

void TRiddleGame::ShowSolvedSign(int n)
{
    if (n < 0 || n >= kMaxRiddles || !mSubGame.mScene)
        return;
    if (const auto sign =
            mSubGame.mScene->GetObjectContentAs<Lume::TFaderInf>(RiddleSignPath("Sign", n + 1))) {
        // Puts the fader straight into its end state, fully opaque, where LightSign restarts it to
        // play the fade.
        sign->SetEnabled(true);
        sign->SetFinished(true);
        sign->SetAlpha(1.0f);
    }
}

// Takes the solved riddle to the next one or to the end. The report flag says whether it counts as
// the player's own: TurnLetter passes true, SetLetter whatever it was given, and after the last
// riddle it becomes mbWon.
void TRiddleGame::RiddleSolved(bool report)
{
    mbBusy = true;
    // Lit before the increment, while miRiddle still names the riddle just solved.
    LightSign(miRiddle);
    ++miRiddle;
    // A chest whose texts hold fewer riddles is done after its last one.
    if (miRiddle >= kMaxRiddles || miRiddle >= int32_t(mRiddles.size())) {
        PlaySoundDelayed(0.5f, "SND_COMMON_MG_FINISH");
        Finish(report);
        return;
    }
    PlaySoundDelayed(0.5f, "SOUND_ANCIENT_CHEST_LEVEL_FINISHED");
    // Reported here only when another riddle follows; for the last one, Leave makes the report.
    ReportStageEnd(report);
    GetCommandManager().AddCall([this] { StartNextRiddle(); }, 0.0f, kNextRiddleDelay);
}

// Plays the letter particles and queues the change of riddle. mbBusy has been set since
// RiddleSolved and stays so until that call has run.
void TRiddleGame::StartNextRiddle()
{
    if (const std::shared_ptr<ClipBase> place =
            mSubGame.mScene ? mSubGame.mScene->FindObject("_root.ParticleLetters") : nullptr) {
        const Lume::LumeVector2 at = place->GetWorldPosition();
        for (const char* id :
             {"PARTICLE_ANCIENT_CHEST_A", "PARTICLE_ANCIENT_CHEST_X", "PARTICLE_ANCIENT_CHEST_Z"})
            SpawnParticles(id, at.x, at.y, true);
    }
    GetCommandManager().AddCall(
        [this] {
            // The new letters are in place before clicks are let through, so a click can never
            // turn the solved riddle.
            NewRiddle(true);
            mbBusy = false;
        },
        0.0f, 0.0f);
    PlaySound("SOUND_ANCIENT_CHEST_NEW_RIDDLE");
}

// The common end of a solved and a skipped chest. The callback gets true in both cases, since the
// chest opens either way; only mbWon keeps the difference, for the reports made on leaving.
void TRiddleGame::Finish(bool won)
{
    mbBusy = true;
    // The location is told once, before the chest opens.
    if (mOnFinish) {
        // Moved out and cleared before the call, so a callback that gets back into Finish is not
        // run a second time.
        const std::function<void(bool)> onFinish = std::move(mOnFinish);
        mOnFinish = nullptr;
        onFinish(true);
    }
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->HideMinigameEndButton(true);
        menu->PauseTimer();
    }
    // The opening tells how long it takes, and Leave is queued with that time.
    const float opening = OpenChest();
    mbWon = won;
    GetCommandManager().AddCall([this] { Leave(); }, 0.0f, opening);
}

float TRiddleGame::OpenChest()
{
    // The pairs of teeth slide down from the outside in: 47, 94, 141, 188 px.
    for (int k = 1; k <= kTeeth / 2; ++k) {
        // Speed grows with k while the time stays the same, so all pairs stop together. For k = 2,
        // teeth 1 and 6 of eight travel 94 pixels.
        const float speed = float(k) * kTeethPairDrop / kTeethMoveTime;
        for (const size_t tooth : {size_t(k - 1), size_t(kTeeth - k)})
            if (const std::shared_ptr<ClipBase>& clip = mTeeth[tooth])
                MoveTransform(clip->GetTransform(), 0.0f, speed, kTeethMoveTime, 0.0f, false);
    }
    PlaySound("SOUND_ANCIENT_CHEST_TEETH_MOVE");
    if (!mSubGame.mScene)
        return kOpenChestTime;
    Scene& scene = *mSubGame.mScene;
    scene.RemoveObject("_root.Question");
    scene.RemoveObject("_root.QuestionShadow");
    scene.RemoveObject("_root.TextOverlay");

    // The item cross-fades into an enlarged copy over the scene; without the
    // item the teeth still open.
    const std::shared_ptr<ClipBase> root = scene.GetRoot();
    const std::shared_ptr<ClipBase> item = scene.FindObject("_root.ItemClip");
    if (!root || !item) {
        Lume::LogFormat("TRiddleGame: the scene has no '_root.ItemClip'; the chest opens without its item");
        return kOpenChestTime;
    }
    // A copy left in the scene by an earlier opening is used again.
    std::shared_ptr<ClipBase> copy = scene.FindObject("_root.ItemClipCopy");
    if (!copy) {
        // A copy under its own name: the root refuses a second "ItemClip".
        const std::shared_ptr<ClipBase> named = item->CloneClip();
        named->SetName("ItemClipCopy");
        copy = root->AddChildCopy(named);
    }
    // The copy gets its own fader before the item's alpha is set further down; with a shared one,
    // setting the item to 1 would show the copy at once.
    if (const std::shared_ptr<ClipBase> image = RiddleFirstImageClip(copy)) {
        // The copy fades by its own fader, not the one it shares with the item.
        auto own = std::make_shared<Lume::TImageExRenderable>(
            *std::dynamic_pointer_cast<Lume::TImageExRenderable>(image->GetContent()));
        own->mFader.reset();
        image->SetContent(std::shared_ptr<Lume::TRenderable>(own));
        own->GetFader()->SetAlpha(0.0f);
        Lume::QueueFaderCommand(own->GetFader(), GetCommandManager(), true, 1.0f, kTeethMoveTime);
    }
    if (copy)
        ScaleRenderable(copy->GetTransform(), 0.3f, 1.0f, kTeethMoveTime, false);
    if (const std::shared_ptr<ClipBase> image = RiddleFirstImageClip(item)) {
        // The cast cannot give null here, as RiddleFirstImageClip returns only clips whose content
        // is an image.
        const auto picture = std::dynamic_pointer_cast<Lume::TImageExRenderable>(image->GetContent());
        picture->GetFader()->SetAlpha(1.0f);
        Lume::QueueFaderCommand(picture->GetFader(), GetCommandManager(), false, 0.5f, kTeethMoveTime);
    }
    return kOpenChestTime;
}

void TRiddleGame::SkipGame()
{
    // A skip opens the chest like a win but is reported as not won.
    Finish(false);
}

void TRiddleGame::Leave()
{
    // Hands over the leaving and the two reports as separate steps. They read mbWon when they run,
    // so Finish must have set it by then.
    StartLeave(*this, {[this] { LeaveMinigameScreen(*this); }, [this] { ReportStageEnd(mbWon); },
                       [this] { ReportStatsFlag(mbWon); }});
}
