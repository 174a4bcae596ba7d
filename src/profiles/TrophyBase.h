// The common state of every trophy and the three kinds of progress: counting
// events, counting runs whose times add up under a limit, and counting runs
// that each stay under a limit. Finished and failed are both final.
#pragma once

#include "profiles/Trophy.h"

#include <boost/serialization/access.hpp>

#include <cstdint>
#include <string>

namespace Lume {
class Font;
class Image;
class ResourceManager;
} // namespace Lume

class TrophyBase : public Trophy {
public:
    // The form a trophy is read into from a file.
    TrophyBase() = default;
    TrophyBase(std::int32_t points, const std::string& name);

    void Announce() override;
    std::wstring GetDisplayName() const override;
    std::int32_t GetId() const override { return iID; }
    void Fail() override;
    // Once: sets the finished flag, announces the win and adds the points to
    // the active profile. A failed trophy stays failed.
    void Complete() override;
    void ResetProgress() override {}

    std::wstring GetDisplayDesc() const;
    bool IsOpen() const { return !bFinished && !bFailed; }
    Lume::Image* GetIcon() const { return mpIcon; }
    // The icon named by sIcoName in the resource manager, or none.
    void LookUpIcon();

    std::string sDesc = "NO DESCRIPTION";
    Lume::Image* mpIcon = nullptr;
    std::int32_t iPoints = 0;
    std::int32_t iID = 0;
    std::string sIcoName;
    std::string sName = "NO NAME";
    bool bFinished = false;
    bool bFailed = false;

protected:
    // The parts every row has: the icon, the points, and the sign of a won or
    // failed trophy. y is the row's top.
    void DrawRowCommon(Lume::Graphics* g, int y);
    // The description, word-wrapped, with its top at (285, top).
    void DrawDescription(Lume::Graphics* g, int top) const;
    // GetDisplayName and GetDisplayDesc as the rows draw them every frame: the
    // text is looked up again each time but copied only when its id or the
    // localized text changed, so an unchanged row allocates nothing.
    const std::wstring& DrawnName() const;
    const std::wstring& DrawnDesc() const;

private:
    // A localized text kept between frames, with what it was made from.
    struct KeptText {
        std::string id;
        std::wstring text;
        bool localized = false;
        bool made = false;
    };
    static const std::wstring& Refresh(KeptText& kept, const std::string& id, const wchar_t* fallbackPrefix);

    mutable KeptText mDrawnName;
    mutable KeptText mDrawnDesc;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ProgressTrophy : public TrophyBase {
public:
    ProgressTrophy() = default;
    ProgressTrophy(std::int32_t points, const std::string& name, std::int32_t required);

    void Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g) override;
    void ResetProgress() override;

    std::int32_t iTotal = 0;
    std::int32_t iRequired = 0;

protected:
    // One more event; reaching the required count completes the trophy.
    void CountStep();

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// What a run over the time limit does to a time trophy.
enum class TrophyOverrun { ResetProgress, Fail };

class TimeSumTrophy : public TrophyBase {
public:
    TimeSumTrophy() = default;
    TimeSumTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount);

    void Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g) override;
    // A failed trophy shows its sum at the limit and no runs.
    void Fail() override;
    void ResetProgress() override;

    float fTotal = 0.0f;
    float fRequired = 0.0f;
    std::int32_t iTotal = 0;
    std::int32_t iRequired = 0;

protected:
    // One more run of the given time; a sum that reaches the limit is an overrun.
    void SumStep(float seconds, TrophyOverrun overrun);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TimeEachTrophy : public TrophyBase {
public:
    TimeEachTrophy() = default;
    TimeEachTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount);

    void Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g) override;
    void Fail() override;
    void ResetProgress() override;

    float fRequired = 0.0f;
    std::int32_t iTotal = 0;
    std::int32_t iRequired = 0;

protected:
    // One more run of the given time; a run that reaches the limit is an overrun.
    void EachStep(float seconds, TrophyOverrun overrun);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The images every trophy row shares, fetched once when the application loads
// its resources; an image the manager lacks stays unset and is not drawn.
// True when all four were found.
bool LoadTrophyImages(Lume::ResourceManager* resources);
// The font of the points column; unset (null) draws them in the context's font.
void SetTrophyPointsFont(Lume::Font* font);
Lume::Font* GetTrophyPointsFont();
