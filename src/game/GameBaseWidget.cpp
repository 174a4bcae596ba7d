/*
 * Drives a screen's animations by turning each one into a timed command on a single queue. The
 * builders fill a controller with a rate per second and a target, and UpdateFrames advances the
 * queue and then the particles by the same time step. The screen fader runs on that queue too:
 * FadeScreen queues a cover followed by an uncovering, RevealScreen only the uncovering. Button
 * ids and the Escape key meet in ButtonDepress, which leads to Start, Leave or OnEscape. The fader
 * must be made by AddScreenFader, after a fade image is set, before the fades have anything to
 * work on.
 */
#include "game/GameBaseWidget.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "resources/ResourceManager.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandControllers.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonWidget.h"
#include "graphics/Font.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>

using Lume::LumeVector2;

namespace {

constexpr int kEscapeKey = 27;
// Game time per elapsed frame.
constexpr float kFrameSeconds = 0.01f;
// The uncovering speed: a full cover goes in 0.4 s.
constexpr float kUncoverRate = -2.5f;

// Gives the controllers a transform to write to in every case, so they are never queued with an
// empty one.
std::shared_ptr<Lume::TTransform> UsableTransform(std::shared_ptr<Lume::TTransform> t)
{
    return t ? std::move(t) : std::make_shared<Lume::TTransform>();
}

// A progress command of a controller's registered member, with its save flag.
template <typename Controller>
std::shared_ptr<TCommand> QueueController(TCommandManager& manager, void (Controller::*member)(float),
                                          std::shared_ptr<Controller> controller, float duration, float delay,
                                          bool save)
{
    // The callers move their controller in and keep no reference, so its rate and target cannot be
    // changed through them once it is queued.
    return manager.Add(std::make_shared<TCommand>(std::function<void(float)>(Lume::BindMember(member, controller)),
                                                  duration, delay, save));
}

// The member argument picks the plain or the signed scaling step; everything else is the same for
// both.
std::shared_ptr<TCommand> QueueScale(TCommandManager& manager, void (cScaleControler::*member)(float),
                                     std::shared_ptr<Lume::TTransform> t, float rateX, float rateY, float duration,
                                     float delay, bool save)
{
    auto controller = std::make_shared<cScaleControler>();
    controller->rate = LumeVector2(rateX, rateY);
    controller->transform = UsableTransform(std::move(t));
    return QueueController(manager, member, std::move(controller), duration, delay, save);
}

} // namespace

namespace Lume {

std::shared_ptr<TCommand> QueueFaderFadeCommand(std::weak_ptr<TFader> fader, TCommandManager& manager,
                                                float target, float duration, float delay)
{
    const std::shared_ptr<TFader> now = fader.lock();
    // A fader that is already gone counts as being at the target, which makes the rate 0. The
    // alpha is sampled now and not after the delay, so a change made in between shifts the final
    // value by the same amount.
    const float current = now ? now->GetAlpha() : target;
    const float time = SafeFadeDuration(duration);
    // From alpha 1 to 0.25 over 0.5 s the rate is -0.75 / 0.5 = -1.5 per second. SafeFadeDuration
    // keeps the divisor usable for a duration of 0 or less.
    return QueueFaderRateCommand(std::move(fader), manager, (target - current) / time, time, delay);
}

} // namespace Lume

TGameBaseWidget::TGameBaseWidget(Lume::LumeAppBase* app)
    : mApp(app), mParticleManager(std::make_shared<Pfx::pfxParticleManager>())
{
    // This switches a setting of the whole application, and the destructor does not switch it
    // back. The global application is left alone when none was passed.
    if (mApp != nullptr)
        mApp->mbSmoothUpdates = true;
}

TGameBaseWidget::~TGameBaseWidget()
{
    mParticleManager.reset();
    // The controllers of queued fades share ownership of the screen fader, and delayed particle
    // calls hold a pointer to this widget. Emptying the queue lets go of both before the fader is
    // released.
    mCommandManager = TCommandManager();
    mScreenFader.reset();
}

void TGameBaseWidget::AddedToManager(Lume::WidgetManager* manager)
{
    // AddScreenFader attaches the fader to mWidgetManager, which this class does not set itself,
    // so the base call comes first.
    Widget::AddedToManager(manager);
    AddScreenFader();
}

void TGameBaseWidget::RemovedFromManager(Lume::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
}

void TGameBaseWidget::UpdateFrames(float frames)
{
    Widget::UpdateFrames(frames);
    if (!mPaused) {
        // 5 frames make 0.05 s, so a screen fade of 0.4 s takes 40 frames. While paused, commands
        // and particles both stand still, but the base update above still runs.
        const float dt = frames * kFrameSeconds;
        // Commands go before particles, so a system that a command spawns is in the manager before
        // the particle update of the same pass.
        mCommandManager.Update(dt);
        if (mParticleManager)
            mParticleManager->Update(dt);
    }
    MarkDirty();
}

// Nothing is drawn here, not even the particles: a screen that wants them calls DrawParticles at
// the point where they belong in its own drawing.
void TGameBaseWidget::Draw(Lume::Graphics* g)
{
    (void)g;
}

void TGameBaseWidget::KeyDown(int key)
{
    // Going through the virtual ButtonDepress lets a screen that overrides it see Escape together
    // with its buttons.
    if (key == kEscapeKey)
        ButtonDepress(kEscapeButtonId, 0);
}

// Only particles are removed. The queued commands stay, so a fade queued just before this call
// runs on.
void TGameBaseWidget::Reset()
{
    if (mParticleManager)
        mParticleManager->RemoveAll();
}

void TGameBaseWidget::DrawParticles(Lume::Graphics* g)
{
    if (mParticleManager)
        mParticleManager->Render(g);
}

void TGameBaseWidget::Close()
{
    // The flag is for Leave to query through IsClosing while it runs. Commands that Leave queues
    // run later and find it false again.
    mClosing = true;
    Leave();
    mClosing = false;
}

std::shared_ptr<Lume::ButtonWidget> TGameBaseWidget::CreateButton(Lume::WidgetContainer* parent,
                                                                  const std::wstring& label, Lume::Image* image, int id)
{
    auto button = std::make_shared<Lume::ButtonWidget>(id, this);
    if (mFont != nullptr)
        button->SetFont(mFont);
    button->mLabel = label;
    button->mNormalImage = image;
    button->SetShowHandCursor(true);
    if (image != nullptr)
        button->ResizeButton(0, 0, image->GetWidth(), image->GetHeight());
    // Without a parent and without a manager the button is still made and returned, but it is
    // attached to nothing.
    Lume::WidgetContainer* target = parent != nullptr ? parent : mWidgetManager;
    if (target != nullptr)
        AddTrackedWidget(button.get(), target);
    // The tracking above gets a bare pointer, so this list is what keeps the button alive when the
    // caller drops the result.
    mButtons.push_back(button);
    return button;
}

float TGameBaseWidget::FadeScreen()
{
    // With no fader there is no cover to wait for, so the answer is 0 and a call delayed by it
    // runs in the next pass.
    if (!mScreenFader)
        return 0.0f;
    const float alpha = mScreenFader->GetAlpha();
    float coverTime = 0.0f;
    // Exactly covered only: a cover a hair below full still rises first.
    if (alpha != 1.0f) {
        coverTime = kScreenFadeTime;
        auto controller = std::make_shared<cFaderControler>();
        // The rate aims at 1.1 and not 1, so full cover is reached a little before the command
        // ends and does not hang on its last step. From alpha 0 it is 1.1 / 0.4 = 2.75 per second,
        // which passes 1 after about 0.36 s.
        controller->speed = (1.1f - alpha) / kScreenFadeTime;
        controller->fader = mScreenFader;
        QueueController(mCommandManager, &cFaderControler::mUpdate, std::move(controller), kScreenFadeTime, 0.0f,
                        false);
    }
    // The cover time is the delay of the uncovering, so it begins when the cover ends, or at once
    // when the screen is covered already.
    QueueUncover(coverTime);
    mScreenFader->SetVisible(true);
    mScreenFader->SetDisabled(false);
    ApplyFader();
    // Puts back the alpha read at the start, so the cover rises from what was on screen whatever
    // the calls above did to it.
    mScreenFader->SetAlpha(alpha);
    return coverTime;
}

void TGameBaseWidget::Update()
{
    Widget::Update();
    UpdateTick();
}

void TGameBaseWidget::ButtonDepress(int id, int button)
{
    (void)button;
    switch (id) {
    case kRestartButtonId:
        RunStart();
        break;
    case kCloseButtonId:
        Close();
        break;
    case kEscapeButtonId:
        OnEscape();
        break;
    default:
        break;
    }
}

void TGameBaseWidget::RunStart()
{
    // Only this route sets the flag. A screen that calls Start itself, as CutscenePlaceholder does
    // on arrival, starts with it clear.
    mStarting = true;
    Start();
    mStarting = false;
}

std::shared_ptr<TCommand> TGameBaseWidget::QueueDelayedCall(std::function<void()> f, float delay)
{
    // The duration of 0 makes it a single call. The returned command lets the caller hang finish
    // callbacks on it.
    return mCommandManager.AddCall(std::move(f), 0.0f, delay);
}

std::shared_ptr<TCommand> TGameBaseWidget::MoveTransform(std::shared_ptr<Lume::TTransform> t, float vx, float vy,
                                                         float duration, float delay, bool save)
{
    auto controller = std::make_shared<cMoveControler>();
    // Units per second, so the distance depends on the duration: a vx of 100 for 0.5 s moves the
    // transform by 50.
    controller->velocity = LumeVector2(vx, vy);
    controller->transform = UsableTransform(std::move(t));
    return QueueController(mCommandManager, &cMoveControler::mUpdate, std::move(controller), duration, delay, save);
}

std::shared_ptr<TCommand> TGameBaseWidget::RotateTransform(std::shared_ptr<Lume::TTransform> t,
                                                           float degreesPerSecond, float duration, float delay,
                                                           bool save)
{
    auto controller = std::make_shared<cRotationControler>();
    controller->speed = degreesPerSecond;
    controller->transform = UsableTransform(std::move(t));
    return QueueController(mCommandManager, &cRotationControler::mUpdate, std::move(controller), duration, delay,
                           save);
}

std::shared_ptr<TCommand> TGameBaseWidget::ScaleRenderable(std::shared_ptr<Lume::TTransform> t, float rate,
                                                           float duration, float delay, bool save)
{
    return QueueScale(mCommandManager, &cScaleControler::mUpdate, std::move(t), rate, rate, duration, delay, save);
}

std::shared_ptr<TCommand> TGameBaseWidget::ScaleTransform(std::shared_ptr<Lume::TTransform> t, float rateX,
                                                          float rateY, float duration, float delay, bool save)
{
    return QueueScale(mCommandManager, &cScaleControler::mUpdate, std::move(t), rateX, rateY, duration, delay, save);
}

std::shared_ptr<TCommand> TGameBaseWidget::ScaleTransformSigned(std::shared_ptr<Lume::TTransform> t, float rateX,
                                                                float rateY, float duration, float delay, bool save)
{
    // Differs from ScaleTransform only in the step function, mUpdate2, which works on the signed
    // scale.
    return QueueScale(mCommandManager, &cScaleControler::mUpdate2, std::move(t), rateX, rateY, duration, delay,
                      save);
}

std::shared_ptr<Lume::TFader> TGameBaseWidget::FadeRenderable(Lume::Image* image, float fadeIn, float fadeOut,
                                                              float hold, float riseAmount, float fallAmount,
                                                              const std::shared_ptr<Lume::TTransformTree>& parent,
                                                              std::shared_ptr<Lume::TTransformTree>* treeOut)
{
    auto fader = std::make_shared<Lume::TFader>(image);
    std::shared_ptr<Lume::TTransformTree> tree;
    // A tree node is made only when someone will use it; otherwise the caller gets the bare fader
    // and places it itself.
    if (parent || treeOut != nullptr) {
        tree = std::make_shared<Lume::TTransformTree>();
        tree->SetRenderable(fader);
        if (parent)
            parent->AddChild(tree);
        if (treeOut != nullptr)
            *treeOut = tree;
    }
    if (fadeIn > 0.0f) {
        auto rise = std::make_shared<cFaderControler>();
        // A rise of 0.8 over 0.4 s gives 2 per second. Without a fade-in time the division is
        // avoided and the alpha is set directly.
        rise->speed = riseAmount / fadeIn;
        rise->fader = fader;
        mCommandManager.AddProgressCall(Lume::BindMember(&cFaderControler::mUpdate, rise), fadeIn, 0.0f);
    } else {
        fader->SetAlpha(riseAmount);
    }
    // Without a fade-out time no fall is queued, and a node under parent then stays there until
    // someone else removes it.
    if (fadeOut > 0.0f) {
        auto fall = std::make_shared<cFaderControler>();
        fall->speed = -fallAmount / fadeOut;
        fall->fader = fader;
        // The fall waits for the rise and the hold: with fadeIn 0.4 and hold 1 it starts after 1.4
        // s.
        const std::shared_ptr<TCommand> command = mCommandManager.AddProgressCall(
            Lume::BindMember(&cFaderControler::mUpdate, fall), fadeOut, fadeIn + hold);
        if (tree && parent) {
            // Weak pointers keep this callback from holding the tree alive; if either node is gone
            // by then, there is nothing to detach.
            command->AddFinishCallback([weakParent = std::weak_ptr<Lume::TTransformTree>(parent),
                                        weakTree = std::weak_ptr<Lume::TTransformTree>(tree)] {
                const std::shared_ptr<Lume::TTransformTree> from = weakParent.lock();
                const std::shared_ptr<Lume::TTransformTree> node = weakTree.lock();
                if (from && node)
                    from->RemoveChild(node);
            });
        }
    }
    return fader;
}

std::shared_ptr<Lume::TFaderInf> TGameBaseWidget::PulseRenderable(Lume::Image* image, float riseTime,
                                                                  float fallTime, float maximum, float depth,
                                                                  float hold, bool rising,
                                                                  const std::shared_ptr<Lume::TTransformTree>& parent,
                                                                  std::shared_ptr<Lume::TTransformTree>* treeOut)
{
    auto fader = std::make_shared<Lume::TFaderInf>(image);
    const float top = std::clamp(maximum, 0.0f, 1.0f);
    fader->SetMaxAlpha(top);
    // The depth is taken from the clamped maximum: a maximum of 1.2 with a depth of 0.3 pulses
    // between 0.7 and 1, not between 0.9 and 1.
    fader->SetMinAlpha(std::clamp(top - depth, 0.0f, 1.0f));
    fader->SetHoldMinTime(hold);
    fader->SetHoldMaxTime(hold);
    fader->SetRiseTime(riseTime);
    fader->SetFallTime(fallTime);
    fader->SetRising(rising);
    fader->SetLoop(true);
    // Comes after the limits, times and direction are set, so the pulse starts with them in place.
    fader->Restart();
    if (parent || treeOut != nullptr) {
        auto tree = std::make_shared<Lume::TTransformTree>();
        tree->SetRenderable(fader);
        if (parent)
            parent->AddChild(tree);
        if (treeOut != nullptr)
            *treeOut = tree;
    }
    return fader;
}

std::shared_ptr<Clip> TGameBaseWidget::AddImage(Lume::Image* image, const LumeVector2& from, const LumeVector2& to)
{
    // The outer clip carries the start point and the angle, the inner one the stretch, so the
    // scaling happens along the line. From (0, 0) to (30, 40) the length is 50, and an image 100
    // wide gets the scale 0.5.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float angle = std::atan2(dy, dx);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float width = image != nullptr ? float(image->GetCelWidth()) : 0.0f;
    // An image without width cannot be stretched: it is shown at its own size.
    const float scale = width > 0.0f ? length / width : 1.0f;

    std::shared_ptr<Clip> outer = Clip::Create("");
    outer->RotateRad(-angle);
    outer->Translate(LumeVector2(from.x, from.y));

    auto renderable = std::make_shared<Lume::TImageExRenderable>(image);
    renderable->Play();
    const std::shared_ptr<ClipBase> inner = outer->AddChild(renderable, "");
    // This comes to half the stretched width: 100 / 2 - (100 - 50) / 2 = 25 for a line of length
    // 50.
    inner->Translate(LumeVector2(width / 2.0f - (width - width * scale) / 2.0f, 0.0f));
    // Both axes take the same factor, so the height changes with the length: 20 becomes 10 at
    // scale 0.5.
    inner->GetTransform()->Scale(LumeVector2(scale, scale));
    return outer;
}

Lume::LumeAppBase* TGameBaseWidget::AppOrGlobal() const
{
    return mApp != nullptr ? mApp : Lume::gApplication;
}

Lume::ResourceManager* TGameBaseWidget::Resources() const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->mpResourceManager.get() : nullptr;
}

std::shared_ptr<Pfx::pfxParticleSystem> TGameBaseWidget::FindParticlePrototype(const std::string& id) const
{
    Lume::ResourceManager* resources = Resources();
    if (resources == nullptr)
        return nullptr;
    try {
        return Pfx::AsParticleSystem(resources->GetParticleThrow(id));
    } catch (const Lume::ResourceManagerException&) {
        // An unknown effect becomes an empty pointer, the same answer as for no resource manager,
        // so the callers need one check. Other exceptions pass through.
        return nullptr;
    }
}

std::shared_ptr<Pfx::pfxParticleSystem> TGameBaseWidget::SpawnParticles(const std::string& id, float x, float y,
                                                                        bool managerDraws)
{
    const std::shared_ptr<Pfx::pfxParticleSystem> prototype = FindParticlePrototype(id);
    if (!prototype || !mParticleManager)
        return nullptr;
    std::shared_ptr<Pfx::pfxParticleSystem> system = mParticleManager->SpawnSystem(prototype.get(), x, y);
    // The system stays in the manager and is updated there either way; with managerDraws false the
    // caller has to draw it.
    if (system && !managerDraws)
        mParticleManager->SetDrawnElsewhere(system, true);
    return system;
}

std::shared_ptr<TCommand> TGameBaseWidget::SpawnParticlesDelayed(const std::string& id, float x, float y,
                                                                 bool managerDraws, float delay)
{
    // The id is copied because the caller's string may be gone when the call runs. The effect is
    // looked up only then, and an unknown one spawns nothing.
    return QueueDelayedCall([this, id, x, y, managerDraws] { SpawnParticles(id, x, y, managerDraws); }, delay);
}

std::shared_ptr<Pfx::pfxParticleSystem> TGameBaseWidget::CreateParticleSystem(const std::string& id, float x, float y)
{
    const std::shared_ptr<Pfx::pfxParticleSystem> prototype = FindParticlePrototype(id);
    if (!prototype)
        return nullptr;
    // This copy is not given to the particle manager, so neither UpdateFrames nor Reset touches
    // it.
    auto system = std::make_shared<Pfx::pfxParticleSystem>(*prototype, true);
    system->StartAt(x, y);
    return system;
}

void TGameBaseWidget::AddScreenFader()
{
    if (mFadeImage == nullptr)
        return;
    // One fader per screen: the one of an earlier arrival leaves the widget tree
    // before it is let go. A queued fade may still hold it, and would otherwise
    // leave it covering the screen, outside the tracked widgets that leave with it.
    if (mScreenFader) {
        // The tracked list holds bare pointers, so the entry has to go before the old fader can be
        // destroyed.
        std::erase(mTrackedWidgets, static_cast<Lume::Widget*>(mScreenFader.get()));
        mScreenFader->RemoveFromParent();
    }
    mScreenFader = std::make_shared<Lume::TWidgetFader>(mFadeImage);
    // A new fader covers the screen completely but is disabled, so it takes no input until
    // FadeScreen or RevealScreen enables it.
    mScreenFader->SetAlpha(1.0f);
    mScreenFader->SetDisabled(true);
    const Lume::LumeAppBase* app = AppOrGlobal();
    if (app != nullptr)
        mScreenFader->SetSize(app->miWidth, app->miHeight);
    if (mWidgetManager != nullptr)
        AddTrackedWidget(mScreenFader.get(), mWidgetManager);
}

float TGameBaseWidget::RevealScreen()
{
    if (!mScreenFader)
        return kScreenFadeTime;
    const float alpha = mScreenFader->GetAlpha();
    QueueUncover(0.0f);
    mScreenFader->SetVisible(true);
    mScreenFader->SetDisabled(false);
    ApplyFader();
    mScreenFader->SetAlpha(alpha);
    return kScreenFadeTime;
}

void TGameBaseWidget::QueueUncover(float delay)
{
    auto controller = std::make_shared<cFaderControler>();
    // At -2.5 per second the alpha falls by exactly 1 in 0.4 s. From a partial cover of 0.5 it is
    // clear after 0.2 s, but the fader is disabled and hidden only when the full time is up.
    controller->speed = kUncoverRate;
    controller->fader = mScreenFader;
    const std::shared_ptr<TCommand> command = QueueController(mCommandManager, &cFaderControler::mUpdate,
                                                              std::move(controller), kScreenFadeTime, delay, false);
    // The callbacks act on the fader that was current when the command was queued, not on one that
    // AddScreenFader puts in its place later.
    const std::weak_ptr<Lume::TWidgetFader> fader = mScreenFader;
    command->AddFinishCallback([fader] {
        if (const std::shared_ptr<Lume::TWidgetFader> live = fader.lock())
            live->SetDisabled(true);
    });
    command->AddFinishCallback([fader] {
        if (const std::shared_ptr<Lume::TWidgetFader> live = fader.lock())
            live->SetVisible(false);
    });
}

void TGameBaseWidget::HideFader()
{
    if (!mScreenFader)
        return;
    mScreenFader->SetDisabled(true);
    mScreenFader->SetVisible(false);
    mScreenFader->SetAlpha(0.0f);
}

void TGameBaseWidget::ApplyFader()
{
    // The order is set once per call, so both fades call this again to get above widgets added
    // since the last time.
    if (mScreenFader && mWidgetManager != nullptr)
        mWidgetManager->BringToFront(mScreenFader.get());
}

void TGameBaseWidget::SaveWidgetState(Lume::BinaryOArchive& ar) const
{
    // LoadWidgetState reads in this same order, so a change here needs the same change there. The
    // particles, buttons and fader are not written.
    ar << mPaused;
    ar << mStarting;
    ar << mClosing;
    ar << mCommandManager;
}

void TGameBaseWidget::LoadWidgetState(Lume::BinaryIArchive& ar)
{
    // Everything is read into locals, so a read that throws leaves before the first member is
    // assigned. After a full read the loaded queue replaces the current one, and the commands
    // waiting in it are dropped.
    bool paused = false;
    bool starting = false;
    bool closing = false;
    TCommandManager commands;
    ar >> paused;
    ar >> starting;
    ar >> closing;
    ar >> commands;
    mPaused = paused;
    mStarting = starting;
    mClosing = closing;
    mCommandManager = std::move(commands);
}
