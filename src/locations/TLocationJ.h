// Location J: one sub-scene ("properties\\SceneJ1.xml") with twelve statues, three reliefs, the
// children's trace and a gate. Ten broken-off pieces lie about; put back on
// seven of the statues they bring the gate into view. The gate opens a
// hidden-object search ("properties\\SceneJ_HO.xml"); once it is complete the
// gate leads through the labyrinth's second level on to the next location.
#pragma once

#include "game/HOSubgame.h"
#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class MinigamePointer;

class TLocationJ : public LocationBase {
public:
    static constexpr const char* kSceneFile = "properties\\SceneJ1.xml";
    static constexpr const char* kHoSceneFile = "properties\\SceneJ_HO.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/J.xml";
    static constexpr const char* kTextsFile = "properties\\localized\\J1.xml";
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kNotebookLetter = "J";
    static constexpr const char* kNextLocationClass = "TLocationK";
    static constexpr const char* kLabyrinthLevel = "properties\\MinigameInstances\\Labirynth\\2.bin";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    static constexpr const char* kPieceFitSound = "SND_COMMON_SCALE_OK";
    static constexpr const char* kPieceFitParticle = "PAR_MACRO_J_ELEMENT_FIT";
    static constexpr const char* kStatuePrefix = "J1Statute";
    static constexpr int kStatueCount = 12;
    static constexpr int kPairCount = kStatueCount / 2;
    static constexpr int kPieceCount = 10;
    // The statues that take pieces: 1 to 7.
    static constexpr int kStatuesWithPieces = 7;
    // The gate's cursor once it shows: the magnifying glass.
    static constexpr int kGateCursor = 13;
    // After the search the gate slides up 100 px in 1 s.
    static constexpr float kGateRiseSpeed = -100.0f;
    static constexpr float kGateRiseSeconds = 1.0f;
    static constexpr float kTraceImageDelay = 2.0f;
    // Hint 300 stays open until the search completes it.
    static constexpr int kGateHintId = 300;
    static constexpr int kGateHintCount = 9999;

    // The pieces that fit each statue that takes any, in the order they are tried.
    static constexpr std::array<std::array<int, 2>, kStatuesWithPieces> kPiecesOfStatue = {{
        {1, 10},
        {3, 8},
        {2, 4},
        {5, 0},
        {6, 0},
        {7, 0},
        {9, 0},
    }};
    // The pieces still missing per statue at the set-up; statues 8 to 12 take none.
    static constexpr std::array<std::int32_t, kStatueCount> kPiecesMissingAtStart = {2, 2, 2, 1, 1, 1,
                                                                                     1, 0, 0, 0, 0, 0};

    // The ten pieces, ended by an all-null record; the machete.
    static const ItemRecord kPieces[kPieceCount + 1];
    static const ItemRecord kMachete;

    explicit TLocationJ(Lume::LumeAppBase* app);
    // For a saved location: the same records, groups and font; no file read.
    TLocationJ();
    // The inventory, the held item and the sub-scene's contents are let go
    // first, so that nothing in the scene outlives the location through a cycle.
    ~TLocationJ() override;

    std::string GetTypeName() const override { return "TLocationJ"; }
    // The game screen's part, the fader, the set-up started, then the
    // labyrinth's group and the close-ups' group queued and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Both sub-scenes and the search emptied, the take-and-use reset, the
    // object, pointer and hint members let go, the puzzle state zeroed. The
    // critical-moments scene and the groups stay.
    void Reset() override;
    // The held item goes to the search's list while it runs, then the usual use.
    void OnItemUsed() override;

    // The statue number of "J1Statute<n>" less one ("J1Statute7" gives 6);
    // -1 for a name without a number after the first nine characters.
    static int StatueIndexFromName(const std::string& name);

    // --- Registered handlers, in registration order ---
    void mJ1Observation(ActiveObject& statue);
    eUseResult mJ1StatUse(ActiveObject& statue, std::shared_ptr<Item>& item);
    // Piece number piece put on statue index statue when the item is that piece.
    bool mJ1PieceFun(std::shared_ptr<Item>& item, int piece, int statue);
    void mJ1GateClick(ActiveObject& gate);
    // The hidden-object scene entered after the fade, a saved step.
    void mEnterHoScene();
    void mJ1TraceClick(ActiveObject& trace);
    // The trace revealed (without points when silent) and put away for good.
    void mJ1ShowTrace(ActiveObject& trace, bool silent);
    eUseResult mJ1GateUse(ActiveObject& gate, std::shared_ptr<Item>& item);
    void mJ1OnHoCompletedDel();
    void mJ1OnHoCompleted();
    void mJ1NextLevelTry();
    // Takes the departure latch: a second departure while this one runs is ignored.
    void mJ1NextLevel();
    void mJ1ReliefClick(ActiveObject& relief);
    void mJ1StartButtonFader();

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mJ1Gate);
        LUME_FIELD(mJ1Trace);
        LUME_FIELD(mJ1MinigamePointer);
        LUME_FIELD(mJ1GateHint);
        for (std::int32_t& missing : miPiecesMissing)
            ar.Field("miPiecesMissing", missing);
        for (bool& observed : mbObserved)
            ar.Field("mbObserved", observed);
        LUME_FIELD(mbHoCompleted);
        LUME_FIELD(mbTraceFound);
        LUME_FIELD(mbReliefsObserved);
        LUME_FIELD(miPiecesPlaced);
        LUME_FIELD(mHOSubgame);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& MainScene() { return mJ1; }
    HOSubgame& GetHoSubgame() { return mHOSubgame; }
    const Lume::ResourceGroupRef& GetMacroGroup() const { return mMacroGroup; }
    const Lume::ResourceGroupRef& GetLabyrinthGroup() const { return mLabirynthGroup; }

    // --- Members (the sub-scenes, the groups and the critical moments come first; see below) ---
    std::shared_ptr<ActiveObject> mJ1Gate;
    std::shared_ptr<ActiveObject> mJ1Trace;
    std::shared_ptr<MinigamePointer> mJ1MinigamePointer;
    std::shared_ptr<cHintBase> mJ1GateHint;
    std::array<std::int32_t, kStatueCount> miPiecesMissing{};
    std::array<bool, kPairCount> mbObserved{};
    bool mbHoCompleted = false;
    bool mbTraceFound = false;
    bool mbReliefsObserved = false;
    std::int32_t miPiecesPlaced = 0;

protected:
    void SetUp() override;
    // The search's cursor.
    void UpdateLocation() override;

    // The hand-over step of a loaded state: the labyrinth on to K again.
    std::shared_ptr<GamesBase> RebuildHandOverTarget(const std::string& nextClass) override;

private:
    // The labyrinth screen on its level, leading on to next.
    static std::shared_ptr<GamesBase> MakeLabyrinth(Lume::LumeAppBase* app, std::shared_ptr<GamesBase> next);
    void BuildLocationJ();
    void ZeroPuzzleState();
    void AddHintTable();
    // The current scene's text of that name; empty when missing.
    std::wstring SceneText(const std::string& name) const;
    // The application's localized text of that id.
    std::wstring LocalText(const std::string& id) const;

    sSubGame mJ1;
    HOSubgame mHOSubgame;
    Lume::ResourceGroupRef mMacroGroup;
    Lume::ResourceGroupRef mLabirynthGroup;
};

LUME_LOCATION_KEY(TLocationJ)
