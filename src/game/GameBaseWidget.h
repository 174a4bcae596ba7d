// The base of every game screen: a widget with a queue of timed commands, a
// particle manager and a screen fader, the builders that turn common
// animations into commands, and the screen protocol (Start when the screen
// arrives, Leave when it goes, the reserved button ids 10001 to 10003).
// Game time runs at 0.01 s per elapsed frame and stops while paused.
#pragma once

#include "graphics/Vector.h"
#include "scene/CommandManager.h"
#include "widgets/ButtonListener.h"
#include "widgets/ScrollListener.h"
#include "widgets/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Clip;
class TCommand;

namespace Pfx {
class pfxParticleManager;
class pfxParticleSystem;
} // namespace Pfx

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
class ButtonWidget;
class Font;
class Graphics;
class Image;
class LumeAppBase;
class ResourceManager;
class TFader;
class TFaderInf;
class TTransform;
class TTransformTree;
class TWidgetFader;
class WidgetManager;

// Fades the fader from its alpha now to the target over duration, after
// delay; does nothing once the fader is gone. A duration of 0 or less lands
// the whole change in the first pass after the delay.
std::shared_ptr<TCommand> QueueFaderFadeCommand(std::weak_ptr<TFader> fader, TCommandManager& manager,
                                                float target, float duration, float delay);
} // namespace Lume

class TGameBaseWidget : public Lume::Widget, public Lume::ButtonListener, public Lume::ScrollListener {
public:
    // The reserved button ids of every game screen.
    static constexpr int kRestartButtonId = 10001;
    static constexpr int kCloseButtonId = 10002;
    static constexpr int kEscapeButtonId = 10003;
    // The time a screen takes to cover or uncover itself.
    static constexpr float kScreenFadeTime = 0.4f;

    // With an application, its widgets get the fraction of a step left after
    // the whole steps too.
    explicit TGameBaseWidget(Lume::LumeAppBase* app);
    ~TGameBaseWidget() override;

    // --- Virtual operations, in their order ---
    // Adds the screen fader when a fade image is set.
    void AddedToManager(Lume::WidgetManager* manager) override;
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // Once per update step; empty here.
    virtual void UpdateTick() {}
    // Unless paused, advances commands and particles by frames x 0.01 s;
    // marks the widget dirty every frame.
    void UpdateFrames(float frames) override;
    void Draw(Lume::Graphics* g) override;
    // Escape reaches OnEscape through the button id 10003; other keys are ignored.
    void KeyDown(int key) override;
    // Kills every particle system.
    virtual void Reset();
    virtual void DrawParticles(Lume::Graphics* g);
    virtual void Start() = 0;
    virtual void Leave() = 0;
    // Leave, with the closing flag set while it runs.
    virtual void Close();
    virtual void OnEscape() {}
    // A button with this widget as listener and its own copy of the button
    // font, sized to the image when there is one, hand cursor on, added to
    // parent (the manager when null) so that it leaves with this widget.
    virtual std::shared_ptr<Lume::ButtonWidget> CreateButton(Lume::WidgetContainer* parent, const std::wstring& label,
                                                             Lume::Image* image, int id);
    // Covers the screen fully (0.4 s unless it is covered already), then
    // uncovers it over 0.4 s; answers the time until it is covered.
    virtual float FadeScreen();

    // The widget layer's per-step update: runs UpdateTick.
    void Update() override;
    // 10001 RunStart, 10002 Close, 10003 OnEscape; other ids do nothing.
    void ButtonDepress(int id, int button) override;

    // --- Set-up ---
    void SetFont(Lume::Font* font) { mFont = font; }
    Lume::Font* GetFont() const { return mFont; }
    // The screen fader's image; only an image set before the widget is added makes a fader.
    void SetImage(Lume::Image* image) { mFadeImage = image; }
    Lume::Image* GetImage() const { return mFadeImage; }
    void SetPaused(bool paused) { mPaused = paused; }
    bool IsPaused() const { return mPaused; }
    bool IsStarting() const { return mStarting; }
    bool IsClosing() const { return mClosing; }
    Lume::LumeAppBase* GetApp() const { return mApp; }
    // The screen's application, or the running one when it was made without.
    Lume::LumeAppBase* AppOrGlobal() const;
    TCommandManager& GetCommandManager() { return mCommandManager; }
    const std::shared_ptr<Pfx::pfxParticleManager>& GetParticleManager() const { return mParticleManager; }
    const std::shared_ptr<Lume::TWidgetFader>& GetScreenFader() const { return mScreenFader; }

    // Start, with the starting flag set while it runs.
    void RunStart();

    // --- Timed commands ---
    // f runs once, in the first pass whose game time reaches delay; never in
    // the pass that queues it.
    std::shared_ptr<TCommand> QueueDelayedCall(std::function<void()> f, float delay);
    // Speeds per second for duration after delay. An empty transform is
    // replaced by one of the command's own, so nothing visible moves.
    std::shared_ptr<TCommand> MoveTransform(std::shared_ptr<Lume::TTransform> t, float vx, float vy, float duration,
                                            float delay, bool save);
    std::shared_ptr<TCommand> RotateTransform(std::shared_ptr<Lume::TTransform> t, float degreesPerSecond,
                                              float duration, float delay, bool save);
    std::shared_ptr<TCommand> ScaleRenderable(std::shared_ptr<Lume::TTransform> t, float rate, float duration,
                                              float delay, bool save);
    std::shared_ptr<TCommand> ScaleTransform(std::shared_ptr<Lume::TTransform> t, float rateX, float rateY,
                                             float duration, float delay, bool save);
    // The same on the signed scale: a mirrored transform stays mirrored.
    std::shared_ptr<TCommand> ScaleTransformSigned(std::shared_ptr<Lume::TTransform> t, float rateX, float rateY,
                                                   float duration, float delay, bool save);
    // A fader on the image rising by riseAmount over fadeIn, holding, then
    // falling by fallAmount over fadeOut. With parent or treeOut it sits in a
    // new tree node, added under parent; a tree under parent leaves it when
    // the fall ends.
    std::shared_ptr<Lume::TFader> FadeRenderable(Lume::Image* image, float fadeIn, float fadeOut, float hold,
                                                 float riseAmount, float fallAmount,
                                                 const std::shared_ptr<Lume::TTransformTree>& parent,
                                                 std::shared_ptr<Lume::TTransformTree>* treeOut = nullptr);
    // A fader that pulses by itself while drawn, between maximum - depth and
    // maximum (both within [0, 1]); no command is queued.
    std::shared_ptr<Lume::TFaderInf> PulseRenderable(Lume::Image* image, float riseTime, float fallTime,
                                                     float maximum, float depth, float hold, bool rising,
                                                     const std::shared_ptr<Lume::TTransformTree>& parent,
                                                     std::shared_ptr<Lume::TTransformTree>* treeOut = nullptr);
    // An unnamed clip showing the image stretched from one point to the other.
    std::shared_ptr<Clip> AddImage(Lume::Image* image, const Lume::LumeVector2& from, const Lume::LumeVector2& to);

    // --- Particles ---
    // A copy of the effect started at (x, y) in the particle manager; drawn
    // by the manager only when managerDraws. Empty for an unknown effect or a
    // full manager.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws);
    std::shared_ptr<TCommand> SpawnParticlesDelayed(const std::string& id, float x, float y, bool managerDraws,
                                                    float delay);
    // A copy of the effect started at (x, y), which the caller updates and draws.
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x, float y);

    // --- Screen fader ---
    void AddScreenFader();
    // Uncovers the screen over 0.4 s from now; answers 0.4, fader or not.
    float RevealScreen();
    // No cover and no input blocking, at once.
    void HideFader();
    // The fader's widget in front of every other widget of the manager.
    void ApplyFader();

    // --- Saved state: paused, starting, closing, the commands, the pending removals ---
    void SaveWidgetState(Lume::BinaryOArchive& ar) const;
    // Changes nothing unless every item was read.
    void LoadWidgetState(Lume::BinaryIArchive& ar);

private:
    Lume::ResourceManager* Resources() const;
    std::shared_ptr<Pfx::pfxParticleSystem> FindParticlePrototype(const std::string& id) const;
    // The uncovering command after delay, disabling and hiding the fader at its end.
    void QueueUncover(float delay);

    Lume::Font* mFont = nullptr;
    Lume::Image* mFadeImage = nullptr;
    bool mPaused = false;
    std::shared_ptr<Lume::TWidgetFader> mScreenFader;
    bool mStarting = false;
    bool mClosing = false;
    Lume::LumeAppBase* mApp;
    TCommandManager mCommandManager;
    std::shared_ptr<Pfx::pfxParticleManager> mParticleManager;
    // The buttons CreateButton made, kept alive as long as this widget.
    std::vector<std::shared_ptr<Lume::ButtonWidget>> mButtons;
};
