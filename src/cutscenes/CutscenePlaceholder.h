// A black screen with one centred text that stands in for a cutscene; the
// first key press or mouse release fades it out and takes it off the stack.
#pragma once

#include "game/GamesBase.h"

#include <memory>

namespace Lume {
class LumeAppBase;
class TClipContent;
} // namespace Lume

class CutscenePlaceholder : public GamesBase {
public:
    explicit CutscenePlaceholder(Lume::LumeAppBase* app);
    ~CutscenePlaceholder() override;

    void AddedToManager(Lume::WidgetManager* manager) override;
    void Draw(Lume::Graphics* g) override;
    void KeyDown(int key) override;
    void MouseUpAt(int x, int y) override;
    // The opening fade and a reset of the screen state.
    void Start() override;
    // The closing fade, then the screen off the stack; only the first time.
    void Leave() override;

    const std::shared_ptr<Lume::TClipContent>& GetText() const { return mText; }
    bool IsLeaving() const { return mLeaving; }

private:
    std::shared_ptr<Lume::TClipContent> mText;
    bool mLeaving = false;
};
