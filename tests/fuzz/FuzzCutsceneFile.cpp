// The cutscene file reader over text in memory, on a cutscene of the game test
// application (the black fade image, the default font and a picture of 64-pixel
// cells loaded). Whatever it answers, every kept time and skip range is a
// finite number, no text wraps wider than the reader allows, no clips nest
// deeper than it allows and every picture and text has its renderable; then
// the cutscene plays one second on its command list.
#include "FuzzSupport.h"
#include "cutscenes/CutsceneTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void FuzzCutsceneCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_cutscene_file: %s\n", what);
    std::abort();
}

class FuzzCutsceneHarness : public Lume::Testing::CutsceneTest {
public:
    FuzzCutsceneHarness()
    {
        // The fixture keeps every log line; a fuzzer would only pile them up.
        Lume::SetLogHandler(nullptr);
        Lume::Fuzz::SilenceLogs();
        Lume::Fuzz::RemoveFolderAtExit(mEnvironment.Path());
    }
    void TestBody() override {}
    Lume::LumeAppBase* App() { return &mApp; }
};

void FuzzCutsceneCheckFrame(const Cutscene::Frame& frame, int depth)
{
    FuzzCutsceneCheck(depth <= Cutscene::kMaxClipDepth, "clips nest no deeper than allowed");
    FuzzCutsceneCheck(std::isfinite(frame.mTime), "a frame time is finite");
    for (const auto& text : frame.mTexts) {
        FuzzCutsceneCheck(text && text->mRenderable, "a text has its renderable");
        FuzzCutsceneCheck(text->mWordWrap <= Cutscene::kMaxWordWrap, "a text wraps no wider than allowed");
    }
    for (const auto& element : frame.mElements) {
        FuzzCutsceneCheck(element != nullptr, "an element is set");
        for (const float value : {element->mDelay, element->mFadeInTime, element->mFadeOutTime,
                                  element->mTime, element->mPositionX, element->mPositionY})
            FuzzCutsceneCheck(std::isfinite(value), "an element's times and position are finite");
        if (const auto image = std::dynamic_pointer_cast<Cutscene::FrameImage>(element))
            FuzzCutsceneCheck(image->mFocus || image->mRenderable, "a picture has its renderable");
        if (const auto clip = std::dynamic_pointer_cast<Cutscene::ClipCutscene>(element))
            FuzzCutsceneCheckFrame(*clip, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCutsceneHarness* harness = new FuzzCutsceneHarness();
    auto cutscene = std::make_shared<Cutscene>(harness->App(), "fuzz.xml");
    cutscene->ParseText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");

    FuzzCutsceneCheck(std::isfinite(cutscene->GetDefaults().mTime), "the default frame time is finite");
    for (const Cutscene::SkipRange& range : cutscene->GetSkipRanges())
        FuzzCutsceneCheck(std::isfinite(range.mBegTime) && std::isfinite(range.mEndTime),
                          "a skip range is finite");
    for (const Cutscene::Frame& frame : cutscene->GetFrames())
        FuzzCutsceneCheckFrame(frame, 0);

    cutscene->SetUseFade(false);
    cutscene->SetOnFinished([] {});
    cutscene->Start();
    for (int i = 0; i < 20; ++i)
        cutscene->GetCommandManager().Update(0.05f);
    return 0;
}
