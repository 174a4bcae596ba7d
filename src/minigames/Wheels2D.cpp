// The wheel puzzle's model: settings, stored stage, turn rule, links,
// scramble and target.
#include "minigames/Wheels2D.h"

#include "app/common/Format.h"
#include "app/common/Log.h"
#include "app/common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "minigames/LevelFileReader.h"
#include "minigames/Wheels2DHint.h"
#include "profiles/PlayerProfile.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <type_traits>

namespace {

// A setting's text converted whole; false (and out untouched) when it is
// missing or is no number of that kind.
template <class Number> bool Wheels2DReadNumber(const Scene& scene, const char* name, Number& out)
{
    const std::wstring text = scene.GetWString(name, std::wstring());
    try {
        if constexpr (std::is_same_v<Number, int>)
            out = LevelInt(text);
        else
            out = LevelFloat(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Wheels2DReadInt(const Scene& scene, const char* name, int& out, int defaultValue, int low, int high)
{
    int value = defaultValue;
    if (!Wheels2DReadNumber(scene, name, value)) {
        Lume::LogFormat("Koła: brak lub błędna zmienna sceny '%s'; przyjęto %d", name, defaultValue);
        value = defaultValue;
    }
    out = std::clamp(value, low, high);
    if (out != value)
        Lume::LogFormat("Koła: zmienna sceny '%s' = %d poza zakresem %d..%d; przyjęto %d", name, value, low,
                        high, out);
}

void Wheels2DReadTime(const Scene& scene, const char* name, float& out, float defaultValue, float high)
{
    float value = defaultValue;
    if (!Wheels2DReadNumber(scene, name, value)) {
        Lume::LogFormat("Koła: brak lub błędna zmienna sceny '%s'; przyjęto %.2f", name,
                        double(defaultValue));
        value = defaultValue;
    }
    out = std::clamp(value, TMinigameWheels2D::kShortestTime, high);
    if (out != value)
        Lume::LogFormat("Koła: zmienna sceny '%s' = %g poza zakresem %.2f..%.2f; przyjęto %.2f", name,
                        double(value), double(TMinigameWheels2D::kShortestTime), double(high), double(out));
}

} // namespace

TMinigameWheels2D::TMinigameWheels2D(Lume::LumeAppBase* app, const std::string& prefix)
    : TakeUseGamesBase(app), msPrefix(prefix)
{
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        miSavedWheels = profile->GetInt(ProfileKey(), kFirstWheels);
    SetTargetColor();
}

TMinigameWheels2D::~TMinigameWheels2D() = default;

void TMinigameWheels2D::ReadSettings(const Scene& scene)
{
    Wheels2DReadInt(scene, "MaxWheels", miMaxWheels, kDefaultMaxWheels, kFirstWheels, kMostWheels);
    Wheels2DReadTime(scene, "WheelsRotationTime", mfRotationTime, kDefaultRotationTime, kLongestTime);
    Wheels2DReadTime(scene, "NextStageTime", mfNextStageTime, kDefaultNextStageTime, kLongestTime);
    Wheels2DReadInt(scene, "Complexity", miComplexity, kDefaultComplexity, 1, kMostComplexity);
    Wheels2DReadTime(scene, "ResetTime", mfResetTime, kDefaultResetTime, kLongestTime);
}

void TMinigameWheels2D::ClampSavedWheels()
{
    // The stored stage comes from a file the player can edit; a won puzzle
    // (the last stage + 1) opens at its last stage.
    const int stored = miSavedWheels;
    miSavedWheels = std::clamp(stored, kFirstWheels, miMaxWheels);
    if (miSavedWheels != stored)
        Lume::LogFormat("Koła: zapisana liczba kół %d (%s) poza zakresem %d..%d; przyjęto %d", stored,
                        ProfileKey().c_str(), kFirstWheels, miMaxWheels, miSavedWheels);
}

void TMinigameWheels2D::RotateWheel(bool forward, int wheel, bool animate)
{
    (void)animate;
    if (wheel < 0 || size_t(wheel) >= mviOrientation.size() || size_t(wheel) >= mviLink.size())
        return;
    const int step = forward ? 1 : kOrientations - 1;
    int& turned = mviOrientation[size_t(wheel)];
    turned = (turned + step) % kOrientations;
    const int linked = mviLink[size_t(wheel)];
    if (linked >= 0 && size_t(linked) < mviOrientation.size()) {
        int& other = mviOrientation[size_t(linked)];
        other = (other + step) % kOrientations;
    }
}

bool TMinigameWheels2D::IsSolved() const
{
    const size_t inPlay = std::min(size_t(std::max(miWheels, 0)), mviOrientation.size());
    return std::all_of(mviOrientation.begin(), mviOrientation.begin() + std::ptrdiff_t(inPlay),
                       [this](int orientation) { return orientation == miTarget; });
}

void TMinigameWheels2D::BuildLinks()
{
    mviLink.resize(size_t(std::max(miWheels, 0)));
    std::iota(mviLink.begin(), mviLink.end(), 0);
    // With fewer than three wheels no such linking exists.
    if (miWheels < 3)
        return;
    const auto acceptable = [this] {
        for (size_t i = 0; i < mviLink.size(); ++i) {
            const int link = mviLink[i];
            if (size_t(link) == i || size_t(mviLink[size_t(link)]) == i)
                return false;
        }
        return true;
    };
    do {
        Lume::RuntimeShuffle(mviLink.begin(), mviLink.end());
    } while (!acceptable());
}

void TMinigameWheels2D::Scramble(int count)
{
    mviOrientation.assign(size_t(std::max(miWheels, 0)), miTarget);
    if (miWheels <= 0 || mviLink.size() < size_t(miWheels))
        return;
    // A turn always moves two wheels, so one turn already leaves the solved
    // position; the count is at least that one.
    const int turns = std::max(count, 1);
    do {
        for (int i = 0; i < turns; ++i)
            RotateWheel(false, Lume::RuntimeRand() % miWheels, false);
    } while (IsSolved());
}

void TMinigameWheels2D::AdvanceTarget()
{
    miTarget = (miTarget + 1) % kOrientations;
    SetTargetColor();
}

void TMinigameWheels2D::SetTargetColor()
{
    miTargetColor = kTargetColors[size_t(miTarget) % kOrientations];
}

std::vector<uint8_t> TMinigameWheels2D::FindHintMovesNow() const
{
    sWheelsState::SetSearchParameters(miWheels, miTarget, mviLink);
    return FindHintMoves(mviOrientation);
}

bool TMinigameWheels2D::ChooseHint()
{
    const std::vector<uint8_t> moves = FindHintMovesNow();
    if (moves.empty())
        return false;
    const int arrows = HintArrowCount(moves.size());
    for (int j = 0; j < arrows; ++j) {
        const int wheel = moves[size_t(j)] + 1;
        AddCommand([this, wheel, j] { ShowHintArrow(wheel, j + 1); }, 0.0f, float(j));
    }
    PlaySound("SND_COMMON_HINT", 0, 1.0);
    return true;
}

void TMinigameWheels2D::ShowHintArrow(int wheel, int order)
{
    const Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    const std::shared_ptr<ClipBase> clip =
        scene->FindObject(Lume::FormatString("_root.Table.Arm%d.Wheel", wheel));
    if (!clip)
        return;
    const Lume::LumeVector2 at = clip->GetWorldPosition();
    SpawnCircleMarker("PARTICLE_WHEELS2D_ARROW", at.x, at.y, HintArrowRadius(order), kHintArrowSpeed,
                      kHintArrowTurns, true);
}
