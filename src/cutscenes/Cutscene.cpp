// The cutscene player's life cycle, and its time line: frames that follow
// one another on the screen's command list, the set-up of a frame's fades,
// motions, animations and sounds, and the drawing of a frame.
#include "cutscenes/Cutscene.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "objects/ActiveObject.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/Transform.h"
#include "sound/MusicInterface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The game loop's step.
constexpr float kLoopStepSeconds = 0.01f;

// Falls back to the global application when none is given. The result can still be null, so
// callers test it.
Lume::LumeAppBase* CutsceneApp(Lume::LumeAppBase* app)
{
    return app != nullptr ? app : Lume::gApplication;
}

} // namespace

// Needs a resource manager, from the given application or the global one, and throws before
// SetImage when there is none.
Cutscene::Cutscene(Lume::LumeAppBase* app, const std::string& fileName)
    : TakeUseGamesBase(app), mFileName(fileName)
{
    Lume::LumeAppBase* owner = CutsceneApp(app);
    Lume::ResourceManager* resources = owner != nullptr ? owner->mpResourceManager.get() : nullptr;
    if (resources == nullptr)
        throw std::runtime_error("Cutscene: no resource manager");
    SetImage(resources->GetImageThrow("IMAGE_BLACK_PIXEL"));
}

Cutscene::~Cutscene()
{
    // The callback is dropped, not called: destroying a cutscene does not count as finishing it.
    mOnFinished = nullptr;
}

// A failed parse is shown in a message box when an application can be found; otherwise the false
// return is the only sign.
bool Cutscene::Load()
{
    if (ParseFile(mFileName))
        return true;
    if (Lume::LumeAppBase* app = CutsceneApp(GetApp()))
        app->MessageBoxWide(L"Błąd parsowania xml", L"Błąd", 0);
    return false;
}

void Cutscene::Start()
{
    // A frame change left from an earlier run neither fires nor counts as late.
    if (mNextFrameCommand) {
        GetCommandManager().Remove(mNextFrameCommand);
        mNextFrameCommand.reset();
    }
    // NextFrame increments before it uses the index, so -1 leads to frame 0. mPlaying must already
    // be set, because NextFrame returns early without it. With no frames at all, this call goes
    // straight on to Finish.
    mCurrentFrame = -1;
    mPlaying = true;
    NextFrame();
}

void Cutscene::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    if (mUseFade)
        FadeIn();
    else
        HideFader();
    // Has to come before Start, which sets up the first entry of mFrames at once.
    Load();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->RemoveButtons();
        menu->DisableButtons(true);
    }
    Start();
    Lume::LumeAppBase* app = CutsceneApp(GetApp());
    if (app != nullptr && app->mpMusic)
        app->mpMusic->SelectPlayList(Lume::GetFileName(mFileName, true));
    CreateSkipButton();
}

void Cutscene::CreateSkipButton()
{
    mSkipSubGame.Reset();
    // Draw paints the root clip of the current sub-game over the frame, which is how the button's
    // scene gets on screen.
    SetCurrentSubGame(&mSkipSubGame);
    if (mSkipSubGame.mScene) {
        mSkipSubGame.mScene->SetOwner(this);
        mSkipSubGame.mScene->Load(mSceneFile);
    }
    if (std::shared_ptr<ActiveObject> skip = CreateActiveObjectFromDef("_root", "Skip", "SkipDef")) {
        // The handler holds a bare this, so it relies on the cutscene still existing when the
        // button is clicked.
        skip->mOnClick = [this](ActiveObject& object) { OnSkipPressed(object); };
        // The pressed picture, shown while the button is held down.
        skip->msStateClip = "_root.Skip.skipBtnPress";
    }
    // Restarts the clock that MouseUpAt compares with the skip ranges, so their times count from
    // this point.
    ResetTimer("Cutscene");
}

void Cutscene::OnSkipPressed(ActiveObject& object)
{
    object.mSetActive(false);
    Finish();
}

// Ends the cutscene, reached from the skip button or after the last frame. With a fade, both the
// callback and the removal of the screen wait for the fade. Without one, a set callback runs at
// once in place of the removal, so closing the screen is then up to it.
void Cutscene::Finish()
{
    // A frame change still pending then finds mPlaying false and leaves the shown frame in place.
    mPlaying = false;
    Lume::LumeAppBase* app = CutsceneApp(GetApp());
    if (mUseFade) {
        const float delay = FadeIn();
        // The call itself does nothing; it exists to carry the finish callbacks once the fade's
        // delay has passed.
        std::shared_ptr<TCommand> call = QueueDelayedCall([] {}, delay);
        // The command gets its own copy, and clearing the member keeps a second Finish from
        // queuing the callback again.
        if (mOnFinished) {
            call->AddFinishCallback(mOnFinished);
            mOnFinished = nullptr;
        }
        call->AddFinishCallback([this, app] {
            if (app != nullptr)
                app->RemoveScreenLater(this);
        });
        return;
    }
    if (mOnFinished) {
        // Running from a local with the member already cleared lets the callback set a new
        // mOnFinished, call Finish again or destroy this cutscene without pulling the function
        // away from under its own call.
        std::function<void()> onFinished = std::move(mOnFinished);
        mOnFinished = nullptr;
        onFinished();
    } else if (app != nullptr) {
        app->RemoveScreenLater(this);
    }
}

// A click anywhere inside a skip range jumps to the range's end; the position does not matter.
void Cutscene::MouseUpAt(int x, int y)
{
    (void)x, (void)y;
    const float now = GetTimer("Cutscene");
    for (const SkipRange& range : mSkipRanges) {
        // Both bounds are exclusive, so a click exactly at the end does not jump.
        if (range.mBegTime < now && now < range.mEndTime) {
            // Clock and commands have to advance by the same amount, or later clicks would be
            // compared with a time the frames have not reached. For a range from 2 to 5 clicked at
            // 3, the clock is set to 5 and the commands run on by 2 seconds.
            SetTimer("Cutscene", range.mEndTime);
            GetCommandManager().Update(range.mEndTime - now);
            return;
        }
    }
}

// Closes by popping the screen after the fade, where Finish removes this particular one, and does
// not call mOnFinished. The queued call captures only the application, so it does not depend on
// this object.
void Cutscene::Leave()
{
    StartHook();
    const float delay = FadeIn();
    Lume::LumeAppBase* app = CutsceneApp(GetApp());
    GetCommandManager().AddCall(
        [app] {
            if (app != nullptr)
                app->PopScreenLater();
        },
        0.0f, delay);
}

void Cutscene::Draw(Lume::Graphics* g)
{
    // The index is -1 before the first frame and when the time line is empty; nothing of the time
    // line is drawn then. What follows is painted over the frame, in this order: menu overlay,
    // sub-game clip, base class.
    if (mCurrentFrame >= 0 && mCurrentFrame < int(mFrames.size()))
        DrawFrame(g, mFrames[std::size_t(mCurrentFrame)], Lume::LumeTransform2D());
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->DrawOverlay(g);
    if (mCurrentSubGame != nullptr && mCurrentSubGame->mScene) {
        std::shared_ptr<ClipBase> root = mCurrentSubGame->mScene->GetRoot();
        if (root)
            DrawClipPtr(root, g);
    }
    TakeUseGamesBase::Draw(g);
}

// --- The time line ---

void Cutscene::ImageMove::Step(std::shared_ptr<Lume::TTransform> transform, const Lume::LumeVector2& start,
                               const Lume::LumeVector2& end, float duration, float dt)
{
    // The elapsed time moves on before the speed is worked out, so a step uses the speed at its
    // end. Ramping from 0 to 100 over 0.5 seconds with a step of 0.1 gives k = 0.2, a speed of 20
    // and a move of 2.
    mElapsed += dt;
    const float k = duration > 0.0f ? mElapsed / duration : 1.0f;
    const Lume::LumeVector2 speed(start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k);
    if (transform)
        transform->Translate(speed.x * dt, speed.y * dt);
}

void Cutscene::ReleaseImageBuffers(std::shared_ptr<FrameImage> image)
{
    if (!image || !image->mRenderable)
        return;
    // Only a DDImage has extra buffers to delete; for any other image the cast gives null and
    // nothing happens.
    if (auto* surface = dynamic_cast<Lume::DDImage*>(image->mRenderable->GetImage()))
        surface->DeleteExtraBuffers();
}

// Closes the current frame and opens the next. It queues itself again with each frame's length, so
// one call from Start keeps the time line going until the frames run out or mPlaying is cleared.
void Cutscene::NextFrame()
{
    TCommandManager& commands = GetCommandManager();
    // The frame that ends now was due a little earlier, within the pass that
    // ran its end command (a delay overshoots by what is left of the step):
    // the next frame is shorter by as much, so boundaries stay on the time
    // line's own times instead of drifting by a part of a step each frame.
    // A longer overshoot is a skip range's jump, after which the next frame
    // starts afresh.
    float late = 0.0f;
    if (mNextFrameCommand) {
        // A command that ran late has a negative delay. At -0.004 late is 0.004, and a frame of 2
        // seconds is queued for 1.996.
        late = std::max(0.0f, -mNextFrameCommand->GetDelay());
        if (late >= kLoopStepSeconds)
            late = 0.0f;
        commands.Remove(mNextFrameCommand);
    }
    if (mCurrentFrame >= 0 && mCurrentFrame < int(mFrames.size())) {
        // Images of the frame that just ended give up their extra buffers, except those marked
        // mFocus, which are not drawn or faded here either.
        for (const std::shared_ptr<FrameBase>& element : mFrames[std::size_t(mCurrentFrame)].mElements) {
            auto image = std::dynamic_pointer_cast<FrameImage>(element);
            if (image && !image->mFocus && image->mRenderable)
                ReleaseImageBuffers(image);
        }
    }
    // Finished early (the skip button): the shown frame stays until the screen goes.
    if (!mPlaying)
        return;
    ++mCurrentFrame;
    const int count = int(mFrames.size());
    if (mCurrentFrame > count || mCurrentFrame < 0)
        return;
    if (mCurrentFrame == count) {
        // Stepping back to the last frame keeps the index valid, so Draw goes on showing that
        // frame while Finish fades. Its commands are not removed on this path and can still
        // complete.
        mCurrentFrame = count - 1;
        Finish();
        return;
    }
    // Commands of the old frame that are still pending would go on changing its faders and
    // transforms. They must go before SetupFrame, which fills the same list for the new frame.
    for (const std::shared_ptr<TCommand>& command : mFrameCommands)
        commands.Remove(command);
    mFrameCommands.clear();
    Frame& frame = mFrames[std::size_t(mCurrentFrame)];
    mNextFrameCommand = commands.AddCall([this] { NextFrame(); }, 0.0f, frame.mTime - late);
    SetupFrame(frame);
    for (const std::shared_ptr<FrameText>& text : frame.mTexts) {
        if (!text->mRenderable)
            continue;
        // Kept on the text because DrawFrame takes the opacity of the dark background from it.
        text->mFader = text->mRenderable->GetFader();
        // With a delay of 1, a fade of 0.5 and a time of 3, the text fades in from 1 and begins to
        // fade out at 4.5. If fade and time are both 0 it is simply opaque for the whole frame.
        if (text->mFadingTime + text->mTime > 0.0f) {
            if (text->mFadingTime == 0.0f)
                text->mFadingTime = 0.001f;
            mFrameCommands.push_back(
                Lume::QueueFaderCommand(text->mFader, commands, true, text->mFadingTime, text->mDelay));
            mFrameCommands.push_back(Lume::QueueFaderChangeCommand(
                text->mFader, commands, -1.0f, text->mFadingTime, text->mDelay + text->mFadingTime + text->mTime));
        } else {
            text->mFader->SetAlpha(1.0f);
        }
    }
}

// Turns the frame's description into commands, all timed from this call, and records them in
// mFrameCommands so that the next frame change can cancel them. Sounds are the exception: they go
// through PlaySoundDelayed and are not recorded in that list.
void Cutscene::SetupFrame(Frame& frame)
{
    TCommandManager& commands = GetCommandManager();
    for (const std::shared_ptr<FrameBase>& element : frame.mElements) {
        auto image = std::dynamic_pointer_cast<FrameImage>(element);
        if (image && !image->mFocus && image->mRenderable) {
            image->mFader = image->mRenderable->GetFader();
            // Local copies, because the zero fades are raised to 0.001 below and the image's own
            // settings should stay as they are.
            float fi = image->mFadeInTime;
            float fo = image->mFadeOutTime;
            const float d = image->mDelay;
            const float t = image->mTime;
            if (fo + fi + t > 0.0f) {
                // With neither fade nor delay the image is opaque from the first draw. Otherwise
                // it starts transparent, which also hides it during the delay.
                if (fi == 0.0f && d == 0.0f) {
                    image->mFader->SetAlpha(1.0f);
                } else {
                    if (fi == 0.0f)
                        fi = 0.001f;
                    image->mFader->SetAlpha(0.0f);
                    mFrameCommands.push_back(Lume::QueueFaderCommand(image->mFader, commands, true, fi, d));
                }
                if (fo == 0.0f)
                    fo = 0.001f;
                // With a delay of 1, a fade-in of 0.5, a time of 2 and a fade-out of 0.5, the
                // fade-out starts at 3.5.
                mFrameCommands.push_back(Lume::QueueFaderChangeCommand(image->mFader, commands, -1.0f, fo, fi + d + t));
                // Waits 0.01 beyond the end of the fade-out, so the buffers are not deleted while
                // the image is still visible. The captured pointer keeps the image alive until
                // then.
                mFrameCommands.push_back(QueueDelayedCall([this, image] { ReleaseImageBuffers(image); },
                                                          fi + d + t + fo + 0.01f));
            } else {
                image->mFader->SetAlpha(1.0f);
            }
        }
        const std::shared_ptr<Lume::TTransform>& transform = element->mTransform;
        if (transform) {
            for (ImageMove& move : element->mMoves) {
                // The queued steps keep this pointer into mMoves, so the list must not be changed
                // while they are pending.
                ImageMove* m = &move;
                if (m->mAccelTime > 0.0f) {
                    const Lume::LumeVector2 target(m->mSpeedX, m->mSpeedY);
                    const float ramp = m->mAccelTime;
                    // First of up to three phases that follow one another: from rest to full speed
                    // over mAccelTime, full speed for mTime, then down to rest over mSlowdownTime.
                    // A phase of zero length is left out.
                    mFrameCommands.push_back(commands.AddProgressCall(
                        [m, transform, target, ramp](float dt) {
                            m->Step(transform, Lume::LumeVector2(0.0f, 0.0f), target, ramp, dt);
                        },
                        m->mAccelTime, m->mDelay));
                }
                if (m->mTime > 0.0f)
                    mFrameCommands.push_back(MoveTransform(transform, m->mSpeedX, m->mSpeedY, m->mTime,
                                                           m->mDelay + m->mAccelTime, false));
                if (m->mSlowdownTime > 0.0f) {
                    // The moment the first two phases are over: a delay of 1, an acceleration of
                    // 0.5 and a time of 2 give 3.5.
                    const float s = m->mAccelTime + m->mDelay + m->mTime;
                    const Lume::LumeVector2 from(m->mSpeedX, m->mSpeedY);
                    const float ramp = m->mSlowdownTime;
                    // Both ramps count in the same mElapsed. Without this reset, queued ahead of
                    // the slowdown for the same moment, the slowdown would begin with the
                    // acceleration's time already counted and start part-way through or beyond its
                    // ramp.
                    mFrameCommands.push_back(commands.AddCall([m] { m->ResetElapsed(); }, 0.0f, s));
                    mFrameCommands.push_back(commands.AddProgressCall(
                        [m, transform, from, ramp](float dt) {
                            m->Step(transform, from, Lume::LumeVector2(0.0f, 0.0f), ramp, dt);
                        },
                        m->mSlowdownTime, s));
                }
            }
            // Follows the scale each zoom will leave behind, because all of them are queued now,
            // before any has run. The zooms therefore have to be listed in the order in which they
            // take place.
            float current = transform->GetScale().x;
            for (const ImageZoom& zoom : element->mZooms) {
                if (zoom.mTime > 0.001f) {
                    // mScale is the scale to reach, so the rate comes from the difference: from 1
                    // to 1.5 in 2 seconds is 0.25 a second, and a next zoom back to 1 in 1 second
                    // is -0.5.
                    mFrameCommands.push_back(ScaleRenderable(transform, (zoom.mScale - current) / zoom.mTime,
                                                             zoom.mTime, zoom.mDelay, false));
                } else {
                    // A zoom of almost no length is applied in one step, which also avoids
                    // dividing by zero.
                    const float change = zoom.mScale - current;
                    mFrameCommands.push_back(
                        commands.AddCall([transform, change] { transform->ChangeScale(change); }, 0.0f, zoom.mDelay));
                }
                current = zoom.mScale;
            }
            for (const ImageRotate& rotate : element->mRotates) {
                // mAngle is an amount to turn, not an angle to reach, so no running value is
                // needed as for zooms: 90 over 3 seconds is 30 a second.
                if (rotate.mTime > 0.001f) {
                    mFrameCommands.push_back(RotateTransform(transform, rotate.mAngle / rotate.mTime, rotate.mTime,
                                                             rotate.mDelay, false));
                } else {
                    const float angle = rotate.mAngle;
                    mFrameCommands.push_back(
                        commands.AddCall([transform, angle] { transform->Rotate(angle); }, 0.0f, rotate.mDelay));
                }
            }
        }
        if (image && image->mRenderable) {
            std::shared_ptr<Lume::TImageExRenderable> renderable = image->mRenderable;
            // -1 means that no start is wanted, while 0 starts the animation with the frame. The
            // stop time below works the same way.
            if (image->mStartAnimTime != -1.0f)
                mFrameCommands.push_back(
                    commands.AddCall([renderable] { renderable->Play(); }, 0.0f, image->mStartAnimTime));
            if (image->mStopAnimTime != -1.0f)
                mFrameCommands.push_back(
                    commands.AddCall([renderable] { renderable->StopAnim(); }, 0.0f, image->mStopAnimTime));
        }
        if (auto sound = std::dynamic_pointer_cast<FrameSound>(element))
            PlaySoundDelayed(sound->mDelay, sound->mId, sound->mBalance, sound->mVolume, sound->mLooping,
                             sound->mTime, sound->mFadeOut);
        // A clip holds a frame of its own. It is set up in the same pass, so its delays count from
        // the start of the outer frame.
        if (auto clip = std::dynamic_pointer_cast<ClipCutscene>(element))
            SetupFrame(*clip);
    }
}

// Draws elements in list order, later ones on top, and then the frame's texts over them. A nested
// clip is drawn whole, texts included, at its own place in the list, with its transform passed
// down as the parent.
void Cutscene::DrawFrame(Lume::Graphics* g, const Frame& frame, const Lume::LumeTransform2D& parent)
{
    for (const std::shared_ptr<FrameBase>& element : frame.mElements) {
        const Lume::LumeTransform2D local =
            element->mTransform ? element->mTransform->GetLocalTransform() : Lume::LumeTransform2D();
        Lume::LumeTransform2D m;
        m = parent * local;
        if (auto image = std::dynamic_pointer_cast<FrameImage>(element)) {
            if (!image->mFocus && image->mRenderable)
                image->mRenderable->Draw(g, m);
        } else if (auto clip = std::dynamic_pointer_cast<ClipCutscene>(element)) {
            DrawFrame(g, *clip, m);
        }
    }
    for (const std::shared_ptr<FrameText>& text : frame.mTexts) {
        if (!text->mRenderable)
            continue;
        // The box is as wide as the wrap width, not the widest line, and as high as the rendered
        // picture, or 0 when there is none yet.
        const float w = float(text->mRenderable->miWrapWidth);
        const std::shared_ptr<Lume::MemoryImage>& rendered = text->mRenderable->GetImage();
        const float h = rendered ? float(rendered->GetHeight()) : 0.0f;
        const Lume::LumeTransform2D local =
            text->mTransform ? text->mTransform->GetLocalTransform() : Lume::LumeTransform2D();
        Lume::LumeTransform2D m;
        // The half-size shift centres the text: with a local transform that only moves it, the
        // middle of the box lands on that position.
        m = parent * Lume::MakeTranslationTransform(-w / 2.0f, -h / 2.0f) * local;
        if (text->mDarkBackground) {
            // The background has half the text's opacity and so fades along with it: a fader at 1
            // gives 127. A text without a fader gets the fixed 100.
            const int alpha = text->mFader ? int(text->mFader->GetAlpha() * 255.0f * 0.5f) : 100;
            Lume::LumeTransform2D box;
            // Moves the origin to the middle of the text, so the corners can be given as plus or
            // minus half the size with a margin of 4: a box of 200 by 40 has corners at 104 and 24
            // either way.
            box = m * Lume::MakeTranslationTransform(w / 2.0f, h / 2.0f);
            const float xs[4] = {-w / 2.0f - 4.0f, w / 2.0f + 4.0f, w / 2.0f + 4.0f, -w / 2.0f - 4.0f};
            const float ys[4] = {-h / 2.0f - 4.0f, -h / 2.0f - 4.0f, h / 2.0f + 4.0f, h / 2.0f + 4.0f};
            Lume::TPoint<int> corners[4];
            // Each corner is transformed by itself, so the background turns and scales with the
            // text. The corners go round the outline in order, as a polygon needs.
            for (int i = 0; i < 4; ++i) {
                const Lume::LumeVector3 p = box * Lume::LumeVector3(xs[i], ys[i], 1.0f);
                corners[i] = Lume::TPoint<int>(int(std::lround(p.x)), int(std::lround(p.y)));
            }
            // The black is put back to the earlier colour before the text and later elements are
            // drawn.
            const Lume::Color saved = g->GetColor();
            g->SetColor(Lume::Color(0, 0, 0, alpha));
            g->PolyFill(corners, 4, true);
            g->SetColor(saved);
        }
        text->mRenderable->Draw(g, m);
    }
}
