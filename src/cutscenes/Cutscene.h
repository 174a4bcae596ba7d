// The cutscene player: a game screen that plays a cutscene file, a list of
// frames each lasting a fixed time, whose pictures, texts, sounds and nested
// clips fade, move, zoom and turn on the screen's timed commands. A skip
// button from the scene file "properties\\SceneCutscene.xml" ends it early;
// a mouse release inside a skip range jumps to the end of that range.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "graphics/Color.h"
#include "graphics/Matrix.h"
#include "graphics/Vector.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCommand;

namespace Lume {
class Font;
class LumeAppBase;
class TFader;
class TImageExRenderable;
class TRenderableString;
class TTransform;
class XMLElement;
class XMLParser;
} // namespace Lume

class Cutscene : public TakeUseGamesBase {
public:
    struct SkipRange {
        float mBegTime = 0.0f;
        float mEndTime = 0.0f;
    };

    // Motion keys of an element; times in seconds from the start of its frame.
    struct ImageMove {
        float mSpeedX = 0.0f;
        float mSpeedY = 0.0f;
        float mDelay = 0.0f;
        float mTime = 1.0f;
        float mAccelTime = 0.0f;
        float mSlowdownTime = 0.0f;
        float mElapsed = 0.0f;
        // One step of a speed ramp from start to end over duration: moves the
        // transform by the speed reached at the end of the step.
        void Step(std::shared_ptr<Lume::TTransform> transform, const Lume::LumeVector2& start,
                  const Lume::LumeVector2& end, float duration, float dt);
        void ResetElapsed() { mElapsed = 0.0f; }
    };
    struct ImageZoom {
        float mScale = 0.0f;
        float mDelay = 0.0f;
        float mTime = 1.0f;
    };
    struct ImageRotate {
        float mAngle = 0.0f;
        float mDelay = 0.0f;
        float mTime = 1.0f;
    };

    class FrameText;
    class FrameBase;

    class Frame {
    public:
        virtual ~Frame() = default;
        float mTime = 5.0f;
        std::vector<std::shared_ptr<FrameText>> mTexts;
        std::vector<std::shared_ptr<FrameBase>> mElements;
    };

    class FrameBase {
    public:
        virtual ~FrameBase() = default;
        std::wstring mName;
        std::shared_ptr<Lume::TTransform> mTransform;
        std::shared_ptr<Lume::TFader> mFader;
        float mDelay = 0.0f;
        float mFadeInTime = 0.0f;
        float mFadeOutTime = 0.0f;
        float mPositionX = 0.0f;
        float mPositionY = 0.0f;
        float mStartAnimTime = -1.0f;
        float mStopAnimTime = -1.0f;
        float mTime = 0.0f;
        std::vector<ImageMove> mMoves;
        std::vector<ImageZoom> mZooms;
        std::vector<ImageRotate> mRotates;
    };

    class FrameText : public FrameBase {
    public:
        std::shared_ptr<Lume::TRenderableString> mRenderable;
        float mFadingTime = 0.0f;
        int mJustification = 0;
        int mWordWrap = 1024;
        bool mDarkBackground = false;
        Lume::Font* mFont = nullptr;
        Lume::Color mColor = Lume::Color(255, 255, 255, 255);
    };

    class FrameImage : public FrameBase {
    public:
        FrameImage()
        {
            mPositionX = 512.0f;
            mPositionY = 384.0f;
        }
        std::shared_ptr<Lume::TImageExRenderable> mRenderable;
        bool mFocus = false;
        unsigned char mAlpha = 192;
    };

    class FrameSound : public FrameBase {
    public:
        std::string mId;
        bool mLooping = false;
        bool mFadeOut = false;
        int mBalance = 0;
        double mVolume = 1.0;
    };

    class ClipCutscene : public FrameBase, public Frame {};

    Cutscene(Lume::LumeAppBase* app, const std::string& fileName);
    ~Cutscene() override;

    void SetUseFade(bool useFade) { mUseFade = useFade; }
    void SetOnFinished(std::function<void()> onFinished) { mOnFinished = std::move(onFinished); }
    bool IsPlaying() const { return mPlaying; }
    // Reads the file; on failure shows the message box and answers false.
    bool Load();
    // Plays from the first frame.
    void Start() override;
    void Finish();

    void AddedToManager(Lume::WidgetManager* manager) override;
    void Draw(Lume::Graphics* g) override;
    void KeyDown(int key) override { (void)key; }
    void MouseUpAt(int x, int y) override;
    void Leave() override;

    // Reads a cutscene file into this cutscene; false after a logged error.
    bool ParseFile(const std::string& path);
    // The same from a text in memory (the fuzzer's way in); name is used in the log.
    bool ParseText(const std::string& text, const std::string& name);

    // --- The time line ---
    void NextFrame();
    void SetupFrame(Frame& frame);
    void DrawFrame(Lume::Graphics* g, const Frame& frame, const Lume::LumeTransform2D& parent);
    void ReleaseImageBuffers(std::shared_ptr<FrameImage> image);

    // --- Read access ---
    const std::wstring& GetName() const { return mName; }
    const std::vector<Frame>& GetFrames() const { return mFrames; }
    const Frame& GetDefaults() const { return mDefaults; }
    const std::vector<SkipRange>& GetSkipRanges() const { return mSkipRanges; }
    int GetCurrentFrame() const { return mCurrentFrame; }
    bool GetUseFade() const { return mUseFade; }
    const std::string& GetFileName() const { return mFileName; }
    sSubGame& GetSkipSubGame() { return mSkipSubGame; }

    // Deepest nesting of clips a file may have.
    static constexpr int kMaxClipDepth = 256;
    // Widest text wrap a file may ask for, in pixels.
    static constexpr int kMaxWordWrap = 8192;

private:
    void CreateSkipButton();
    void OnSkipPressed(ActiveObject& object);

    bool ParseOpened(const std::string& name);
    void ParseSections();
    void ParseSkipRanges();
    void ParseElements(Frame& target, ClipCutscene* clip, int depth);
    void ParseElementBase(FrameBase& base, const Lume::XMLElement& element);
    bool ParseMotionKey(FrameBase& base, const Lume::XMLElement& element);
    void ParseMotionKeys(FrameBase& base);
    static int ParseJustification(const std::wstring& value);
    [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool NextParsed(Lume::XMLElement& element);

    sSubGame mSkipSubGame;
    std::string mSceneFile = "properties\\SceneCutscene.xml";
    std::string mFileName;
    std::wstring mName;
    std::vector<Frame> mFrames;
    int mCurrentFrame = 0;
    Frame mDefaults;
    bool mPlaying = false;
    std::shared_ptr<TCommand> mNextFrameCommand;
    std::vector<std::shared_ptr<TCommand>> mFrameCommands;
    std::function<void()> mOnFinished;
    std::shared_ptr<Lume::XMLParser> mParser;
    bool mUseFade = true;
    std::vector<SkipRange> mSkipRanges;
};
