// The question-hint screen: one or two full-screen pages explaining how a
// minigame is played. The pages zoom out of the question button's corner while
// fading in and back into it while fading out; a click anywhere closes it and a
// button at the bottom of the page switches pages when there are two.
#pragma once

#include "game/OverlayScreens.h"

#include <cstdint>
#include <memory>

class cQuestionScreen : public cFadingScreen {
public:
    static constexpr float kDefaultDisplayTime = 10000.0f;
    static constexpr float kMinScale = 0.01f;

    cQuestionScreen();
    ~cQuestionScreen() override;

    // From hidden: zooms in from the corner. Always restarts the display time.
    void Show() override;
    // From visible: zooms out from full size.
    void Hide() override;
    // The full-screen hiding button and the page button; the screen ends hidden at alpha 0.
    void Init() override;
    void Draw(Lume::Graphics* g) override;
    void Update(float seconds) override;

    // Stores the page (index clamped to 0..1) and centres its content on the
    // root's origin; the page button works only while page 1 is set.
    void SetPage(int index, std::shared_ptr<Scene> scene);
    const std::shared_ptr<Scene>& GetPage(int index) const { return mPages[index < 1 ? 0 : 1]; }
    int GetCurrentPage() const { return mCurrentPage; }
    const std::shared_ptr<Lume::ButtonEx>& GetPageButton() const { return mPageButton; }
    float GetScale() const { return mScale; }
    float GetZoomSpeed() const { return mZoomSpeed; }
    float GetTimeLeft() const { return mTimeLeft; }
    void SetDisplayTime(float seconds) { mDisplayTime = seconds; }
    uint32_t GetColor() const { return mColor; }

private:
    void SwitchPage();
    void UpdatePageButton();

    std::shared_ptr<Scene> mPages[2];
    std::shared_ptr<Lume::ButtonEx> mPageButton;
    float mScale = 1.0f;
    float mZoomSpeed = 0.0f;
    float mTimeLeft = -1.0f;
    float mDisplayTime = kDefaultDisplayTime;
    uint32_t mColor = 0xFFFFFFFFu;
    int mCurrentPage = 0;
};
