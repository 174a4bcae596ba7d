// The layout of the game screens' message box, shared by all screens, and
// the formulas of its rectangle and of the time a text stays up.
#include "game/GamesBase.h"

#include "graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps one message layout for the whole program and works out from it where the message panel
// goes. The layout sits in a function-local static that MessageState creates on first use, so the
// setters, the getters and ComputeMessageRect all see the same values. New text offsets either
// apply at once or wait as a pending pair for the next message. The two duration functions use
// only the text length and fixed limits.
struct MessageGlobals {
    GamesBase::sMessageLayout layout;
};

MessageGlobals& MessageState()
{
    static MessageGlobals globals;
    return globals;
}

} // namespace

// --- Layout -------------------------------------------------------------------

void GamesBase::SetMessageLayout(float textX, float textY, float backgroundX)
{
    sMessageLayout& layout = MessageState().layout;
    layout.textX = textX;
    layout.textY = textY;
    layout.backgroundX = backgroundX;
}

void GamesBase::SetPendingMessageLayout(float textX, float textY)
{
    sMessageLayout& layout = MessageState().layout;
    // While savedInUse is set, a message is already using borrowed offsets, so the new pair
    // overwrites them directly. ShowMessageFor puts savedX and savedY back before its next
    // message, so this pair does not outlast the current one.
    if (layout.savedInUse) {
        SetMessageLayout(textX, textY, layout.backgroundX);
        return;
    }
    layout.pendingX = textX;
    layout.pendingY = textY;
    layout.pending = true;
}

void GamesBase::SetMessageBackground(Lume::Image* image)
{
    MessageState().layout.background = image;
}

void GamesBase::SetTutorialImages(Lume::Image* frame, Lume::Image* portrait)
{
    sMessageLayout& layout = MessageState().layout;
    layout.tutorialFrame = frame;
    layout.tutorialPortrait = portrait;
}

void GamesBase::SetMessageWrapWidth(float width)
{
    MessageState().layout.wrapWidth = width;
}

const GamesBase::sMessageLayout& GamesBase::GetMessageLayout()
{
    return MessageState().layout;
}

GamesBase::sMessageLayout& GamesBase::EditMessageLayout()
{
    return MessageState().layout;
}

void GamesBase::ResetMessageGlobals()
{
    MessageState() = MessageGlobals{};
}

GamesBase::sMessageRect GamesBase::ComputeMessageRect(bool hasBox, int boxWidth, int lines, int lineHeight,
                                                      int screenWidth, int screenHeight, int margin)
{
    const sMessageLayout& layout = MessageState().layout;
    const float w = float(screenWidth);
    const float h = float(screenHeight);
    // Without a box there are no lines to measure, so a fixed 200 by 60 rectangle is centred: on a
    // 1000 by 700 screen with margin 40 and textY 0 it starts at (400, 660).
    if (!hasBox)
        return {w / 2.0f - 100.0f, h - float(margin) + layout.textY, 200.0f, 60.0f};
    const float textHeight = float(lines * lineHeight);
    if (Lume::Image* image = layout.background) {
        const float iw = float(image->GetWidth());
        const float ih = float(image->GetHeight());
        return {w / 2.0f - iw / 2.0f + layout.backgroundX, (h - textHeight - float(margin)) - ih / 2.0f + layout.textY,
                iw, ih};
    }
    // The plain panel is never narrower than 800: a box of 400 gives 800, one of 900 gives 920.
    // With three lines of 20 on a 700 high screen, margin 40 and textY 0, y is 600 + 2 - 20 = 582
    // and the height is 60.
    const float c = std::max(float(boxWidth) + 20.0f, 800.0f);
    return {w / 2.0f - c / 2.0f, (h - textHeight - float(margin)) + layout.textY + 2.0f - float(lineHeight), c,
            textHeight};
}

int GamesBase::MessageSecondsFor(std::size_t length)
{
    // Whole seconds, rounded down before the clamp, so an empty text still gets
    // kMessageMinSeconds.
    const double seconds = std::floor(double(length) * kSecondsPerCharacter);
    return int(std::clamp(seconds, double(kMessageMinSeconds), double(kMessageMaxSeconds)));
}

int GamesBase::TutorialBoxSecondsFor(std::size_t length)
{
    const double seconds = std::floor(double(length) * kSecondsPerCharacter);
    return int(std::clamp(seconds, double(kTutorialBoxMinSeconds), double(kForeverSeconds)));
}
