/*
 * Keeps the saved stage of a memory game and works out the lattice its cells lie on. The
 * constructor restores the stage from the active profile. SetStageGeometry then turns that stage's
 * table entry into sides, scale and origin, MakePairs creates the elements for those sides, and
 * PlaceElementsOnLattice shuffles them and gives each a cell, which GetCellPosition converts to
 * pixels. The calls depend on that order, since each works on members the earlier ones set. The
 * level table and the cell gap are shared by the whole process.
 */
#include "minigames/HiddenMatching.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/Scene.h"
#include "minigames/MinigameFrame.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Cells stand on their corners, so a cell of side e takes up its diagonal, e times this, along a
// line.
constexpr float kHiddenMatchingSqrt2 = 1.41421356f;
// The gap between cells is this many pixels at scale 1.
constexpr float kHiddenMatchingGap = 5.0f;

// 5 x the board scale at the first cell position of the process.
std::optional<float>& HiddenMatchingCellGap()
{
    static std::optional<float> gap;
    return gap;
}

} // namespace

void HiddenMatchingElements::ResetProcessValues()
{
    Levels() = {};
    LevelsRead() = false;
    HiddenMatchingCellGap().reset();
}

HiddenMatchingElements::HiddenMatchingElements(Lume::LumeAppBase* app)
    : TakeUseGamesBase(app), mScene(Scene::Create())
{
    mGroup = LookUpGroup(kTypeName);
    if (Lume::LumeAppBase* application = AppOrGlobal();
        application != nullptr && application->mpResourceManager)
        SetFont(application->mpResourceManager->GetFont("FONT_DEFAULT"));
    mSubGame.mScene = mScene;
    SetCurrentSubGame(&mSubGame);
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    msProgressKey = profile->msCurLocation + kTypeName;
    const int stored = profile->GetInt(msProgressKey, 0);
    // A finished game (2) would play past the table; the profile is also a
    // file the player can edit.
    miStage = std::clamp(stored, 0, kLevelCount - 1);
    if (miStage != stored)
        Lume::LogFormat("HiddenMatchingElements: stored stage %d outside 0..%d, taken as %d", stored,
                        kLevelCount - 1, miStage);
}

HiddenMatchingElements::~HiddenMatchingElements() = default;

int HiddenMatchingElements::CellCount(int cols, int rows)
{
    if (cols < 1 || rows < 1)
        return 0;
    // Full lines plus the shorter lines between them: 4 x 4 gives 16 + 9 = 25 cells.
    return rows * cols + (rows - 1) * (cols - 1);
}

void HiddenMatchingElements::SetStageGeometry()
{
    const LevelSize& level = Levels()[std::size_t(std::clamp(miStage, 0, kLevelCount - 1))];
    miCols = level.miCols;
    miRows = level.miRows;
    mfOriginX = kOriginX;
    mfOriginY = kOriginY;
    if (miCols > kFitSide || miRows > kFitSide)
        mfScale = float(kFitSide) / float(std::max(miCols, miRows));

    // Centring moves the origin by half the missing cells. A 3 x 3 board at element size 120
    // starts at x = 190 + 5 + 169.7 / 2, about 279.9. A board of 6 columns and 4 rows gets scale 4
    // / 6 and moves only down, to y = 35 + 5 + 113.1, about 153.1. A 4 x 4 board keeps the plain
    // origin.
    const float e = mfElementSize;
    if (miCols < kFitSide || miRows < kFitSide) {
        // These two leave the scale out.
        mfOriginX =
            kOriginX + kHiddenMatchingGap + kHiddenMatchingSqrt2 * e * float(kFitSide - miCols) / 2.0f;
        mfOriginY =
            kOriginY + kHiddenMatchingGap + kHiddenMatchingSqrt2 * e * float(kFitSide - miRows) / 2.0f;
    } else if (miRows > miCols) {
        mfOriginX = kOriginX + kHiddenMatchingGap +
                    kHiddenMatchingSqrt2 * e * mfScale * float(miRows - miCols) / 2.0f;
    } else if (miCols > miRows) {
        mfOriginY = kOriginY + kHiddenMatchingGap +
                    kHiddenMatchingSqrt2 * e * mfScale * float(miCols - miRows) / 2.0f;
    }
}

Lume::LumeVector2 HiddenMatchingElements::GetCellPosition(int col, int line)
{
    std::optional<float>& gap = HiddenMatchingCellGap();
    if (!gap)
        gap = kHiddenMatchingGap * mfScale;
    const float s = mfScale;
    const float e = mfElementSize;
    const float pitch = s * (e * kHiddenMatchingSqrt2 + *gap);
    float x = mfOriginX + e * s / 2.0f + float(col) * pitch;
    // Odd lines sit half a pitch to the right, between the cells of the lines above and below. At
    // scale 1, size 120 and gap 5 the pitch is about 174.7, so the shift is about 87.4.
    if (line % 2 != 0)
        x += pitch / 2.0f;
    const float y = mfOriginY + e * s / 2.0f + float(line) * s * (e * kHiddenMatchingSqrt2 / 2.0f + *gap);
    return Lume::LumeVector2(x, y);
}

void HiddenMatchingElements::MakePairs()
{
    int cells = CellCount(miCols, miRows);
    mbCentreCell = cells % 2 != 0;
    if (mbCentreCell)
        --cells;
    // A 4 x 4 board has 25 cells: one is kept for the face, and the other 24 make 12 pairs.
    miPairsLeft = cells / 2;
    mvElements.clear();
    mvElements.reserve(std::size_t(cells));
    // Each pair draws its kind on its own, so two pairs may share one; four such elements still
    // make two matches.
    for (int pair = 0; pair < miPairsLeft; ++pair) {
        // A draw of exactly 12 counts as 11.
        const int kind = std::min(int(Pfx::RandomFloat(0.0f, float(kKindCount))), kKindCount - 1);
        for (int i = 0; i < 2; ++i) {
            auto element = std::make_shared<Element>();
            element->miKind = kind;
            mvElements.push_back(std::move(element));
        }
    }
}

std::pair<int, int> HiddenMatchingElements::PlaceElementsOnLattice()
{
    Lume::RuntimeShuffle(mvElements.begin(), mvElements.end());
    std::pair<int, int> face{-1, -1};
    std::size_t next = 0;
    for (int line = 0; line < 2 * miRows - 1; ++line) {
        const int cellsInLine = line % 2 == 0 ? miCols : miCols - 1;
        for (int col = 0; col < cellsInLine; ++col) {
            if (mbCentreCell && next == mvElements.size() / 2) {
                face = {col, line};
                mbCentreCell = false;
                continue;
            }
            if (next >= mvElements.size())
                continue;
            Element& element = *mvElements[next++];
            element.miLine = line;
            element.miCol = col;
            element.mbMatched = false;
        }
    }
    return face;
}
