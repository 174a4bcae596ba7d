// The rows of the trophy list: icon, title, description, points, a progress
// bar for the counting kind, and a sign once the trophy is won or failed.
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "profiles/TrophyBase.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

Lume::Image* gBarBackground = nullptr;
Lume::Image* gBar = nullptr;
Lume::Image* gFailSign = nullptr;
Lume::Image* gOkSign = nullptr;
Lume::Font* gPointsFont = nullptr;

constexpr int kTextX = 285;
constexpr int kTitleY = 90;
constexpr int kDescriptionWidth = 400;
constexpr int kIconX = 200;
constexpr int kIconY = 130;
constexpr int kPointsX = 800;
constexpr int kPointsY = 135;
constexpr int kSignX = 650;
constexpr int kSignY = 120;
constexpr int kBarBackgroundX = 285;
constexpr int kBarBackgroundY = 160;
constexpr int kBarX = 279;
constexpr int kBarY = 155;

Lume::Image* FetchImage(Lume::ResourceManager* resources, const char* id)
{
    return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

// The part of the bar's width that total of required stands for. The counts
// come from saved files: a required count of 0 or less shows no progress, and
// the share stays within 0..1.
int BarWidth(int imageWidth, std::int32_t total, std::int32_t required)
{
    if (required <= 0 || total <= 0)
        return 0;
    const std::int64_t width = std::int64_t(imageWidth) * std::min(total, required) / required;
    return int(width);
}

// Appends the decimal digits of a number, as std::to_wstring writes them,
// without a string of its own.
void AppendNumber(std::wstring& text, std::int64_t number)
{
    wchar_t digits[24];
    int count = 0;
    std::uint64_t magnitude = number < 0 ? std::uint64_t(0) - std::uint64_t(number) : std::uint64_t(number);
    do {
        digits[count++] = wchar_t(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        text += L'-';
    while (count > 0)
        text += digits[--count];
}

// A line made for one draw call; it keeps its memory from row to row.
std::wstring& LineScratch()
{
    thread_local std::wstring line;
    line.clear();
    return line;
}

// The row's top for a row index and the list's scroll offset.
int RowTop(std::int32_t row, std::int32_t scrollOffset)
{
    return int(std::int64_t(row) * 150 + scrollOffset);
}

} // namespace

bool LoadTrophyImages(Lume::ResourceManager* resources)
{
    gBarBackground = FetchImage(resources, "IMAGE_TROP_BAR_BKG");
    gBar = FetchImage(resources, "IMAGE_TROP_BAR");
    gFailSign = FetchImage(resources, "IMAGE_TROP_FAIL_SIGN");
    gOkSign = FetchImage(resources, "IMAGE_TROP_OK_SIGN");
    return gBarBackground != nullptr && gBar != nullptr && gFailSign != nullptr && gOkSign != nullptr;
}

void SetTrophyPointsFont(Lume::Font* font)
{
    gPointsFont = font;
}

Lume::Font* GetTrophyPointsFont()
{
    return gPointsFont;
}

void TrophyBase::DrawRowCommon(Lume::Graphics* g, int y)
{
    if (mpIcon != nullptr)
        g->DrawImage(mpIcon, kIconX - mpIcon->GetWidth() / 2, y + kIconY - mpIcon->GetHeight() / 2);

    Lume::Font* const rowFont = g->GetFont();
    if (gPointsFont != nullptr)
        g->SetFont(gPointsFont);
    std::wstring& points = LineScratch();
    AppendNumber(points, iPoints);
    g->DrawString(points, kPointsX, y + kPointsY);
    g->SetFont(rowFont);

    Lume::Image* const sign = bFailed ? gFailSign : bFinished ? gOkSign : nullptr;
    if (sign != nullptr)
        g->DrawImage(sign, kSignX, y + kSignY);
}

void TrophyBase::DrawDescription(Lume::Graphics* g, int top) const
{
    g->WriteWordWrapped(Lume::TRect<float>(float(kTextX), float(top), float(kDescriptionWidth), 0.0f),
                        DrawnDesc());
}

void ProgressTrophy::Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g)
{
    const int y = RowTop(row, scrollOffset);
    g->SetColor(Lume::Color(0, 0, 0));
    std::wstring& title = LineScratch();
    title += DrawnName();
    title += L" : ";
    AppendNumber(title, iTotal);
    title += L'/';
    AppendNumber(title, iRequired);
    g->DrawString(title, kTextX, y + kTitleY);
    DrawDescription(g, y + 120);
    if (gBarBackground != nullptr)
        g->DrawImage(gBarBackground, kBarBackgroundX, y + kBarBackgroundY);
    if (gBar != nullptr) {
        const int width = BarWidth(gBar->GetWidth(), iTotal, iRequired);
        if (width > 0)
            g->DrawImageSrc(gBar, kBarX, y + kBarY,
                            Lume::TRect<float>(0.0f, 0.0f, float(width), float(gBar->GetHeight())));
    }
    DrawRowCommon(g, y);
}

void TimeSumTrophy::Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g)
{
    const int y = RowTop(row, scrollOffset);
    g->SetColor(Lume::Color(0, 0, 0));
    g->DrawString(DrawnName(), kTextX, y + kTitleY);
    DrawDescription(g, y + 110);
    DrawRowCommon(g, y);
}

void TimeEachTrophy::Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g)
{
    const int y = RowTop(row, scrollOffset);
    g->SetColor(Lume::Color(0, 0, 0));
    g->DrawString(DrawnName(), kTextX, y + kTitleY);
    DrawDescription(g, y + 120);
    DrawRowCommon(g, y);
}
