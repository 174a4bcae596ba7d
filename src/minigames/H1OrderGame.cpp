// The stalactite melody's rules and screen: the melody text, the strikes, the
// demonstration, the player's strikes, the completed melody, the skip, the
// leave, input routing and the custom cursor.
#include "minigames/H1OrderGame.h"

#include "app/LumeAppBase.h"
#include "common/Format.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "scene/TransModifiers.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <string>

namespace {

constexpr const char* kH1OrderPlayMelodySound = "SND_ORDER_PLAY_MELODY";
constexpr const char* kH1OrderBadMoveSound = "SND_ORDER_BAD_MOVE";
constexpr const char* kH1OrderCounterSound = "SND_ORDER_COUNTER";
constexpr const char* kH1OrderFinishSound = "SND_COMMON_MG_FINISH";
constexpr const char* kH1OrderGoodEffect = "PARTICLE_MARCO_H_SOUND_EFFECT_GOOD";
constexpr const char* kH1OrderBadEffect = "PARTICLE_MARCO_H_SOUND_EFFECT_BAD";
constexpr const char* kH1OrderWaterEffect = "PARTICLE_MARCO_H_WATER_SPARKLE";

// Makes a token printable for the log: a character outside 0x20..0x7e becomes '?', so the text
// keeps its length and the log line stays plain ASCII.
std::string H1OrderNarrow(const std::wstring& text)
{
    std::string narrow;
    for (const wchar_t c : text)
        narrow.push_back(c >= 0x20 && c < 0x7f ? char(c) : '?');
    return narrow;
}

} // namespace

// --- The melody text ---------------------------------------------------------------------

TH1OrderGame::Melody TH1OrderGame::ParseMelody(const std::wstring& text)
{
    Melody melody;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == L' ') {
            ++at;
            continue;
        }
        // For the last token find returns npos, and min turns that into the text's end. In "0:1.5
        // 2:0.5" the first token spans 0 to 5, and the next starts at 8 once the spaces are
        // passed.
        const std::size_t end = std::min(text.find(L' ', at), text.size());
        const std::wstring token = text.substr(at, end - at);
        at = end;
        const std::size_t colon = token.find(L':');
        if (colon == std::wstring::npos)
            continue;
        try {
            // stoi and stof throw when no number can be read or it is out of range, and the catch
            // below drops that token alone. Trailing characters do not throw: "2x:0.5" reads as
            // index 2.
            const int index = std::stoi(token.substr(0, colon));
            const float duration = std::stof(token.substr(colon + 1));
            if (index < 0 || index >= kStalactiteCount) {
                Lume::LogFormat("TH1OrderGame: nuta '%s' poza stalaktytami 0..%d; pominięta",
                                H1OrderNarrow(token).c_str(), kStalactiteCount - 1);
                continue;
            }
            // The duration is taken as it reads, even when negative; PlayNextNote raises it to 0
            // when it schedules the next note.
            melody.emplace_back(index, duration);
        } catch (const std::exception&) {
            Lume::LogFormat("TH1OrderGame: błędna nuta '%s'; pominięta", H1OrderNarrow(token).c_str());
        }
    }
    return melody;
}

// --- Construction ------------------------------------------------------------------------

TH1OrderGame::TH1OrderGame(Lume::LumeAppBase* app) : TakeUseGamesBase(app), mGroup(LookUpGroup(kGroupName))
{
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    miMelodiesLeft = ReadProgress(kProgressKey, kMelodyCount, 0, kMelodyCount);
}

TH1OrderGame::~TH1OrderGame()
{
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursorImage(kCursorIndex, nullptr);
}

// With 3, 2 and 1 melodies left the index is 0, 1 and 2. The second modulo keeps the index in
// range even for a count above 3: 4 left gives -1, then 2.
const TH1OrderGame::Melody& TH1OrderGame::CurrentMelody() const
{
    // miMelodiesLeft stays within 0..3: with none left this is the first melody again.
    const int k = ((kMelodyCount - miMelodiesLeft) % kMelodyCount + kMelodyCount) % kMelodyCount;
    return mvSequences[std::size_t(k)];
}

// --- Strikes and the demonstration -------------------------------------------------------

void TH1OrderGame::StrikeStalactite(int index, bool good)
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> clip =
        scene != nullptr ? scene->FindObject(Lume::FormatString("_root.Stal%dImg", index + 1)) : nullptr;
    if (clip) {
        auto waver = std::make_shared<TWaver>();
        waver->mfAmplitudeX = mfOscScale;
        waver->mfSpeedX = mfOscSpeed;
        waver->mfDampingX = std::clamp(mfOscDamping, 0.0f, 1.0f);
        clip->SetModifier(waver);
    }
    PlaySound(Lume::FormatString("SND_ORDER_SOUND%d", index + 1), 0, 1.0);
    // The sound needs no clip, so it has already played. Past this point the scene is known to be
    // non-null too, since a clip can only come from it.
    if (!clip)
        return;
    float dipSpeed = kDefaultDipSpeed;
    float dipTime = kDefaultDipTime;
    scene->GetVarFloat("IcycleMoveSpeed", dipSpeed, kDefaultDipSpeed);
    scene->GetVarFloat("IcycleMoveTime", dipTime, kDefaultDipTime);
    // The dip is two opposite moves of half the time each, the second delayed until the first
    // ends. With the defaults the clip travels 50 * 0.5 = 25 units and the same distance back, so
    // it ends where it began.
    const float half = dipTime / 2.0f;
    MoveTransform(clip->GetTransform(), 0.0f, dipSpeed, half, 0.0f, false);
    MoveTransform(clip->GetTransform(), 0.0f, -dipSpeed, half, half, false);
    const Lume::LumeVector2 at = clip->GetWorldPosition();
    SpawnParticles(good ? kH1OrderGoodEffect : kH1OrderBadEffect, at.x, at.y, true);
}

// Each clip found gets a waver of its own, with the values a strike uses. A missing scene or clip
// only loses its swing; the sound plays regardless.
void TH1OrderGame::PlayIntro()
{
    Scene* scene = GetCurrentScene();
    for (int i = 0; scene != nullptr && i < kStalactiteCount; ++i) {
        const std::shared_ptr<ClipBase> clip =
            scene->FindObject(Lume::FormatString("_root.Stal%dImg", i + 1));
        if (!clip)
            continue;
        auto waver = std::make_shared<TWaver>();
        waver->mfAmplitudeX = mfOscScale;
        waver->mfSpeedX = mfOscSpeed;
        waver->mfDampingX = std::clamp(mfOscDamping, 0.0f, 1.0f);
        clip->SetModifier(waver);
    }
    PlaySound(kH1OrderPlayMelodySound, 0, 1.0);
}

void TH1OrderGame::StartMelody(bool clearInput)
{
    if (clearInput)
        mvInput.clear();
    // Two copies are kept: mvMelody stays whole as the answer the player's strikes are checked
    // against, while mvPlayQueue is used up note by note.
    mvMelody = CurrentMelody();
    mvPlayQueue = mvMelody;
    AddCommand([this] { PlayNextNote(); }, 0.0f, kDemoDelay);
    mbBusy = true;
}

void TH1OrderGame::PlayNextNote()
{
    if (mvPlayQueue.empty()) {
        // Cleared before the callback runs, so a callback that starts another demonstration keeps
        // the busy flag it sets.
        mbBusy = false;
        if (mOnDemoEnd) {
            // The callback may clear or replace itself.
            const std::function<void()> onEnd = mOnDemoEnd;
            onEnd();
        }
        return;
    }
    const Note note = mvPlayQueue.front();
    StrikeStalactite(note.first, true);
    AddCommand([this] { PlayNextNote(); }, 0.0f, std::max(note.second, 0.0f));
    mvPlayQueue.erase(mvPlayQueue.begin());
}

void TH1OrderGame::OnStalactiteClick(ActiveObject& object, int index)
{
    (void)object;
    if (mbBusy)
        return;
    // The first click only starts the game: it is not added to the input and is not judged as a
    // strike.
    if (!mbStarted) {
        mbStarted = true;
        PlayIntro();
        StartMelody(true);
        return;
    }
    mvInput.push_back(index);
    // The input must be a prefix of the melody. The size test comes first and stops the loop for
    // an input that is too long, so mvMelody is not read past its end. For a melody 0, 2, 1 the
    // input 0, 2 passes and 0, 1 fails at the second note.
    bool correct = mvInput.size() <= mvMelody.size();
    for (std::size_t i = 0; correct && i < mvInput.size(); ++i)
        correct = mvInput[i] == mvMelody[i].first;
    if (correct) {
        StrikeStalactite(index, true);
        ReportMove(true);
        if (mvInput.size() == mvMelody.size())
            CompleteMelody();
        return;
    }
    StrikeStalactite(index, false);
    // One wrong strike discards the whole input; the melody is shown again and must be repeated
    // from its first note.
    StartMelody(true);
    ReportMove(false);
    PlaySound(kH1OrderBadMoveSound, 0, 1.0);
}

void TH1OrderGame::CompleteMelody()
{
    ReportStageEnd(true);
    // Stays set through the water's move, and on a win until the screen leaves, so late clicks
    // change nothing. Otherwise the next demonstration's end clears it.
    mbBusy = true;
    mvInput.clear();

    Scene* scene = GetCurrentScene();
    // The clip is picked by the count before it is lowered below: Stal3Bkg for the first melody,
    // then Stal2Bkg and Stal1Bkg.
    const std::shared_ptr<ClipBase> water =
        scene != nullptr ? scene->FindObject(Lume::FormatString("_root.Stal%dBkg", miMelodiesLeft)) : nullptr;
    if (water) {
        float level = kDefaultWaterLevel;
        scene->GetVarFloat("WaterLevel", level, kDefaultWaterLevel);
        const float speed = kWaterBaseSpeed + kWaterSpeedStep * float(Lume::RuntimeRand() % 4);
        const Lume::LumeVector2 at = water->GetPosition();
        const float distance = std::fabs(at.y - level);
        MoveTransform(water->GetTransform(), 0.0f, speed, kWaterTime, kWaterDelay, false);
        // Times the sound and the sparkle to the moment the water reaches the level. From y 300 to
        // level 400 at speed 200 this is 0.5 + 0.5 = 1.0 second.
        const float t = distance / speed + kWaterDelay;
        PlaySoundDelayed(t, kH1OrderCounterSound, 0, 1.0);
        const float x = at.x;
        // x and level are captured by value because these locals are gone when the command runs.
        AddCommand([this, x, level] { SpawnParticles(kH1OrderWaterEffect, x, level, true); }, 0.0f, t);
    }

    // Told the count before it is lowered, so three melodies in a row report 3, 2 and 1.
    if (mOnStageDone)
        mOnStageDone(miMelodiesLeft);
    // A won game opened again replays the first melody; its count stays at 0.
    miMelodiesLeft = std::max(miMelodiesLeft - 1, 0);
    // StartMelody must follow the decrement, as CurrentMelody picks by the new count: 2 left gives
    // the second melody.
    if (miMelodiesLeft > 0) {
        StartMelody(true);
        return;
    }
    PlaySoundDelayed(kFinishSoundDelay, kH1OrderFinishSound, 0, 1.0);
    AddCommand([this] { Leave(); }, 0.0f, kWinLeaveDelay);
}

// With 2 left the callback gets 2, 1 and 0. As the count itself is not lowered, Leave still
// reports the stage as not won unless it was already 0.
void TH1OrderGame::SkipGame()
{
    if (mOnStageDone)
        for (int left = miMelodiesLeft; left >= 0; --left)
            mOnStageDone(left);
    mbBusy = true;
    Leave();
}

void TH1OrderGame::Leave()
{
    // The steps read miMelodiesLeft when they run, not when Leave is called. Leaving the screen is
    // last, after both reports.
    StartLeave(*this,
               {[this] { ReportStageEnd(miMelodiesLeft < 1); },
                [this] { ReportStatsFlag(miMelodiesLeft < 1); }, [this] { LeaveMinigameScreen(*this); }});
}

// --- Screen operations -------------------------------------------------------------------

void TH1OrderGame::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    Start();
    QueueGroupLoad(mGroup);
}

void TH1OrderGame::RemovedFromManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::RemovedFromManager(manager);
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->SetCursor(0);
    // Only finished melodies are stored; a half-repeated one is lost. Leaving after the first
    // stores 2, and the next game built with that progress begins at the second melody.
    WriteProgress(kProgressKey, miMelodiesLeft);
}

void TH1OrderGame::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    MarkDirty();
    Lume::LumeAppBase* app = AppOrGlobal();
    // Until the cursor image is set, the application's cursor is left alone.
    if (app == nullptr || mpCursorImage == nullptr)
        return;
    if (app->GetCursorImage(kCursorIndex) == nullptr)
        app->SetCursorImage(kCursorIndex, mpCursorImage);
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    // Without a menu only the host's custom cursor setting decides. The choice is made again each
    // tick, so the pointer follows a menu that opens or closes during play.
    const bool standard =
        (menu && (menu->IsMenuOpen() || menu->IsQuestionScreenVisible() || menu->IsTrophyPopupShown())) ||
        !Lume::GetGameHost().UsesCustomCursors();
    app->SetCursor(standard ? 0 : kCursorIndex);
}

void TH1OrderGame::Draw(Lume::Graphics* g)
{
    if (Scene* scene = GetCurrentScene())
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
    // Drawn after the scene's root, so that particles lie over the stalactites and water; the
    // overlays and the base's drawing follow.
    DrawParticles(g);
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

void TH1OrderGame::Reset()
{
    TakeUseGamesBase::Reset();
    // From here until the next set-up there may be no current scene, which is why the strikes and
    // Draw test for null.
    SetCurrentScene(nullptr);
}

void TH1OrderGame::Start()
{
    Reset();
    QueueSetUpAfterFade(
        *this, [this] { SetUpScene(); }, eSetUpForm::Command);
}

void TH1OrderGame::ButtonDepress(int id, int button)
{
    // The range 1000..1009 is wider than the eight stalactites; ids 1008 and 1009 are swallowed as
    // well.
    if (id >= kFirstStalactiteButton && id <= kLastStalactiteButton)
        return;
    TakeUseGamesBase::ButtonDepress(id, button);
}

void TH1OrderGame::StartEndButtonTimer()
{
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonCountdown);
}

// The pointer is borrowed from the object's button and must not be deleted or kept beyond it. An
// index outside 0..7 gives null.
Lume::Widget* TH1OrderGame::StalactiteButton(int index) const
{
    if (index < 0 || index >= kStalactiteCount || !mvStalactites[std::size_t(index)])
        return nullptr;
    return mvStalactites[std::size_t(index)]->GetButton().get();
}
