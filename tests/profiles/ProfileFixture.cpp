/*
 * Builds one filled-in profile in memory and packs written profiles into fuzzing input. Each call
 * of MakeProfile returns a new object with the same values, so a test can change one copy and
 * compare it with another. Those values also decide the bytes of the golden files, which have to
 * be written again when anything here changes.
 */
#include "ProfileFixture.h"

#include "clips/Scene.h"
#include "profiles/TrophyKinds.h"
#include "profiles/TrophyTable.h"

namespace ProfileFixture {

std::shared_ptr<PlayerProfile> MakeProfile()
{
    auto profile = std::make_shared<PlayerProfile>();
    BuildTrophyTable(profile, *Scene::Create());
    for (std::size_t i = 0; i < profile->mTrophies.size(); ++i) {
        auto& trophy = dynamic_cast<TrophyBase&>(*profile->mTrophies[i]);
        // Of nineteen trophies, numbers 1, 6, 11 and 16 are won and 2, 7, 12 and 17 failed; the
        // rest keep their initial state.
        if (i % 5 == 1)
            trophy.bFinished = true;
        else if (i % 5 == 2)
            trophy.bFailed = true;
        if (auto* progress = dynamic_cast<ProgressTrophy*>(&trophy))
            progress->iTotal = static_cast<std::int32_t>(i % 4);
        if (auto* timeSum = dynamic_cast<TimeSumTrophy*>(&trophy)) {
            timeSum->fTotal = 0.1f * static_cast<float>(i);
            timeSum->iTotal = 1;
        }
    }
    profile->mfActiveTime = 1234.5f;
    profile->miPoints = 450;
    profile->msCurLocation = "TLocationB";
    profile->mwsName = L"Zo\u00eb \u0141ucja";
    profile->mbFullscreen = false;
    profile->m_customCursor = true;
    profile->mfSoundVolume = 0.3f;
    profile->mfMusicVolume = 0.75f;
    profile->AddCompleted("TRiddleGame");
    profile->AddCompleted("SlidersMinigame");
    profile->AddCompleted("TRiddleGame");
    profile->SetBool("CutsceneA_completed", true);
    profile->SetInt("NOTEBOOK_NOTE_1_LOC", -3);
    profile->SetFloat("MEMO_SAVED", 0.1f);
    profile->SetWString("NOTEBOOK_NOTE_1_CONTENT", L"Notatka: \u015bcie\u017cka <& \"k\u0142\u0105b\">");
    profile->SetWString("NOTEBOOK_NOTE_2_CONTENT", L"Mapa \U0001F5FA i \U00010348");
    return profile;
}

std::vector<std::uint8_t> FuzzInput(const std::string& record, const std::string& wideStrings)
{
    std::vector<std::uint8_t> input(record.begin(), record.end());
    input.insert(input.end(), wideStrings.begin(), wideStrings.end());
    // The shift takes the lowest byte first: a record of 300 bytes ends the input with 44, 1, 0,
    // 0.
    const auto length = static_cast<std::uint32_t>(record.size());
    for (int shift = 0; shift < 32; shift += 8)
        input.push_back(static_cast<std::uint8_t>(length >> shift));
    return input;
}

} // namespace ProfileFixture
