// The trophy room: the active profile's trophies on two pages, a showcase
// scene in which every won trophy's figure stands and glows under the mouse,
// and a scrolling list with one row per trophy. A Show button switches the
// pages; the Exit button or Escape closes the room.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "widgets/SliderListener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class ActiveObject;
class TCommand;

namespace Lume {
class ButtonEx;
class Font;
class Graphics;
class Image;
class LumeAppBase;
class Slider;
} // namespace Lume

class TTrophyRoom : public TakeUseGamesBase, public Lume::SliderListener {
public:
    // A trophy's figure in the showcase scene: the clip "_root.<name>", the
    // object's clip "_root.<name>C" and its definition "<name>D".
    struct sShowcaseEntry {
        std::int32_t id;
        const char* name;
    };
    static constexpr std::size_t kShowcaseCount = 19;
    static const std::array<sShowcaseEntry, kShowcaseCount> kShowcase;

    static constexpr std::int32_t kStartScroll = 135;
    // The list's height beyond one page: the slider's whole travel.
    static constexpr double kScrollRange = 2430.0;
    static constexpr std::int32_t kRowHeight = 150;
    static constexpr int kSliderId = 5432;
    static constexpr std::size_t kObjectSlots = 64;

    // The pages, the list line image and the points font are fetched here;
    // the saved cursor starts as the application's current one.
    explicit TTrophyRoom(Lume::LumeAppBase* app);
    ~TTrophyRoom() override;
    // A room ready to be pushed, whose exit callback (run when it leaves the
    // window) is onClose: what the menus' trophy-room maker hands out.
    static std::shared_ptr<TTrophyRoom> Create(Lume::LumeAppBase* app, std::function<void()> onClose);

    std::string GetTypeName() const override { return "TTrophyRoom"; }

    // The game screen's arrival, then Start.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Reset, then the set-up once the fade has covered the screen.
    void Start() override;
    // As Close.
    void Leave() override;
    void Reset() override;
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // Escape closes the room.
    void KeyDown(int key) override;

    // The click sound; once the fade has covered the screen the room leaves
    // the screen stack and the saved cursor comes back. Only the first call
    // counts: a second would take the screen below off the stack as well.
    void Close() override;

    // The slider's value from 0 to 1 scrolls the list from its top to its end.
    void OnSliderMoved(int id, double value);
    void SliderValueChanged(int id, double value, double rangedValue) override;
    // The Show button: the other page.
    void NextPage();
    // Odd pages show the list, even pages the showcase.
    void ShowPage(int page);
    // Shows or hides the showcase's glow at (x, y).
    void SetGlow(bool visible, float x, float y);

    // The scroll that brings row `row` into view, as (slider value, scroll).
    static std::pair<double, std::int32_t> ScrollToRow(std::int32_t row);

    // --- Fields, for the tests and the screens that open the room ---
    sSubGame& Showcase() { return mPage1; }
    sSubGame& List() { return mPage2; }
    std::int32_t GetPageCounter() const { return miPage; }
    std::int32_t GetScroll() const { return miScroll; }
    std::int32_t GetSavedCursor() const { return miSavedCursor; }
    const std::shared_ptr<Lume::Slider>& GetSlider() const { return mSlider; }
    const std::shared_ptr<Lume::ButtonEx>& GetExitButton() const { return mExitButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetShowButton() const { return mShowButton; }
    // The showcase object of a trophy id of the table; null for any other id.
    std::shared_ptr<ActiveObject> GetShowcaseObject(std::int32_t id) const;
    bool IsSetUp() const { return mbSetUp; }

private:
    // The eleven steps that build both pages.
    void SetUp();
    void CreateShowcaseObjects();
    // Shows the won trophies' figures; answers the list row of the trophy won
    // last, or -1.
    std::int32_t ShowWonTrophies();
    void CreateSlider(std::int32_t lastRow);
    std::shared_ptr<Lume::ButtonEx> CreatePageButton(const char* clip, std::function<void()> onPress);
    void DrawList(Lume::Graphics* g);
    static void DrawScene(const sSubGame& page, Lume::Graphics* g);

    sSubGame mPage1;
    sSubGame mPage2;
    std::int32_t miPage = 1;
    std::int32_t miScroll = kStartScroll;
    std::shared_ptr<Lume::Slider> mSlider;
    std::shared_ptr<Lume::ButtonEx> mExitButton;
    std::shared_ptr<Lume::ButtonEx> mShowButton;
    Lume::Image* mListLine = nullptr;
    std::int32_t miSavedCursor = 0;

    Lume::Image* mSliderThumb = nullptr;
    Lume::Font* mDefaultFont = nullptr;
    // Indexed by the showcase table's own ids only.
    std::array<std::shared_ptr<ActiveObject>, kObjectSlots> mShowcaseObjects{};
    std::shared_ptr<TCommand> mSetUpCommand;
    bool mbSetUp = false;
    bool mbClosing = false;
};
