// The game screen's message box: its layout shared by all screens, its
// rectangle, showing and closing messages (also tutorial texts), and its
// drawing.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/GameScreenSize.h"
#include "app/LumeAppBase.h"
#include "registry/Binders.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/Command.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Shows one message at a time and takes it down again, by timer, by click or because another
// message replaces it. ShowMessageFor does the main work: it restores borrowed offsets, closes the
// old message, places the new one and queues the command that closes it. CloseMessages undoes all
// of this and then runs the callback of the message that ended. Tutorial texts take the same path
// and then change which clicks count. Drawing recomputes the rectangle from the shared layout, and
// the screen size falls back to constants when there is no application.
Lume::LumeAppBase* MessageApp(Lume::LumeAppBase* app)
{
    return app != nullptr ? app : Lume::gApplication;
}

int MessageScreenWidth(Lume::LumeAppBase* app)
{
    app = MessageApp(app);
    return app != nullptr ? app->miWidth : Lume::kGameScreenWidth;
}

int MessageScreenHeight(Lume::LumeAppBase* app)
{
    app = MessageApp(app);
    return app != nullptr ? app->miHeight : Lume::kGameScreenHeight;
}

} // namespace

GamesBase::sMessageRect GamesBase::UpdateMessageRect()
{
    Lume::LumeAppBase* app = GetApp();
    // Without a box the zeros are placeholders, since ComputeMessageRect returns its fixed
    // rectangle before reading them. The result is also stored in the members, so they match the
    // last rectangle handed out.
    const sMessageRect rect =
        mMessageBox ? ComputeMessageRect(true, mMessageBox->GetWidth(), mMessageBox->GetLineCount(),
                                         mMessageBox->GetLineHeight(), MessageScreenWidth(app),
                                         MessageScreenHeight(app), mMessageMargin)
                    : ComputeMessageRect(false, 0, 0, 0, MessageScreenWidth(app), MessageScreenHeight(app),
                                         mMessageMargin);
    mMessageRectX = rect.x;
    mMessageRectY = rect.y;
    mMessageRectWidth = rect.width;
    mMessageRectHeight = rect.height;
    return rect;
}

// --- Messages -------------------------------------------------------------------

float GamesBase::ShowMessage(const std::wstring& text, float fade)
{
    return ShowMessageFor(text, MessageSecondsFor(text.size()), fade);
}

float GamesBase::ShowMessageFor(const std::wstring& text, int seconds, float fade)
{
    sMessageLayout& layout = EditMessageLayout();
    // Gives back the offsets a previous message borrowed. This has to come before the pending
    // block below, which saves the current offsets: otherwise the borrowed pair would be saved as
    // the normal one and the shift would stick.
    if (layout.savedInUse) {
        SetMessageLayout(layout.savedX, layout.savedY, layout.backgroundX);
        layout.savedInUse = false;
    }
    if (seconds == -1)
        seconds = kForeverSeconds;
    // Ends the old message before anything of the new one is set up, because closing also clears
    // the blocker's click handler and the close command that are filled in further down.
    CloseMessages();
    // An empty text only closes what was up. It returns before the pending offsets are used, so
    // those wait for the next real message.
    if (text.empty()) {
        if (mMessageBox)
            mMessageBox->Expire();
        return 0.0f;
    }
    // Example: with textY 0 and pendingY 100, this message is placed with 100 while savedY keeps
    // 0, and the next call to ShowMessageFor puts 0 back.
    if (layout.pending) {
        layout.savedX = layout.textX;
        layout.savedY = layout.textY;
        layout.textX = layout.pendingX;
        layout.textY = layout.pendingY;
        layout.savedInUse = true;
        layout.pending = false;
    }
    const bool busy = mMenu && mMenu->IsTrophyPopupShown();
    if (mMessageBox) {
        // The rectangle follows the new text's lines.
        mMessageBox->SetWrapWidth(layout.wrapWidth);
        if (!busy)
            mMessageBox->SetText(text);
    }
    const sMessageRect rect = UpdateMessageRect();
    if (busy) {
        // The trophy pop-up is up: the text is dropped, the close still runs.
        seconds = 1;
    } else {
        // The blocker covers the message rectangle and takes clicks although it is not drawn, so a
        // click on the message closes it early.
        if (mMessageBlocker) {
            mMessageBlocker->ResizeButton(int(std::floor(rect.x)), int(std::floor(rect.y)), int(rect.width),
                                          int(rect.height));
            mMessageBlocker->SetHitWhenHidden(true);
            mMessageBlocker->SetOnClick([this] { CloseMessages(); });
        }
        mMessageClickClosable = true;
        if (mMessageBox) {
            mMessageBox->Show(seconds);
            mMessageBox->SetFadeTime(fade);
        }
    }
    // Kept in a member so that CloseMessages can cancel it. A message closed early would otherwise
    // leave a timer behind that cuts the next one short.
    mMessageCloseCommand = AddCommand(Lume::BindMember(&GamesBase::mCloseMessages, this), 0.0f, float(seconds));
    ReopenMajorHint();
    return float(seconds);
}

float GamesBase::ShowMessageThen(const std::wstring& text, int seconds, float fade, Callback onClosed)
{
    // The callback is stored only after the message is up: ShowMessageFor calls CloseMessages,
    // which would take a callback stored earlier and run it at once.
    const float shown = ShowMessageFor(text, seconds, fade);
    mOnMessageClosed = std::move(onClosed);
    return shown;
}

float GamesBase::ShowMessageCallback(const std::wstring& text, float fade, Callback onClosed)
{
    const float shown = ShowMessage(text, fade);
    mOnMessageClosed = std::move(onClosed);
    return shown;
}

void GamesBase::CloseMessages()
{
    if (mScreenBlocker1)
        mScreenBlocker1->SetHitWhenHidden(false);
    if (mScreenBlocker2) {
        mScreenBlocker2->SetHitWhenHidden(false);
        mScreenBlocker2->SetOnClick(nullptr);
    }
    if (mMessageBox && mMessageBox->IsVisible())
        mMessageBox->Hide(true);
    if (mMessageBlocker) {
        mMessageBlocker->SetHitWhenHidden(false);
        mMessageBlocker->SetOnClick(nullptr);
    }
    // The cancelled command is also forgotten, so a second close does not try to cancel it again.
    if (mMessageCloseCommand) {
        CancelCommand(mMessageCloseCommand);
        mMessageCloseCommand = nullptr;
    }
    // Taken out first: the callback may show the next message.
    const Callback onClosed = std::exchange(mOnMessageClosed, nullptr);
    if (onClosed)
        onClosed();
    HideHintAndMenu();
}

bool GamesBase::IsMessageBoxVisible() const
{
    return mMessageBox && mMessageBox->IsVisible();
}

bool GamesBase::IsTutorialBoxVisible() const
{
    return mTutorialBox && mTutorialBox->IsVisible();
}

// --- Tutorial texts in the message box ------------------------------------------

void GamesBase::ShowTutorialText(const std::wstring& text, Callback onClosed, bool closeOnClick)
{
    // Comes first because ShowMessageFor turns click closing on and arms the message blocker; the
    // lines below then override both for a tutorial.
    ShowMessageThen(text, kForeverSeconds, 0.2f, std::move(onClosed));
    mMessageClickClosable = false;
    if (mMenu)
        mMenu->LockButtons(true);
    // With closeOnClick the second screen blocker takes the click and calls HideTutorial rather
    // than CloseMessages, so the menu buttons are unlocked as well. Otherwise the message blocker
    // is switched off and a click on the text does nothing.
    if (mScreenBlocker2 && closeOnClick) {
        mScreenBlocker2->SetHitWhenHidden(true);
        mScreenBlocker2->SetOnClick([this] { HideTutorial(); });
        ReopenMajorHint();
    } else if (mMessageBlocker) {
        mMessageBlocker->SetHitWhenHidden(false);
    }
}

void GamesBase::ShowTutorialTextAt(const std::wstring& text, float x, float y, Callback onClosed, bool closeOnClick)
{
    // A target near the top middle gets the text 100 lower: (500, 60) moves it, while (300, 60)
    // and (500, 100) do not, as the bounds are exclusive.
    if (y < 100.0f && 300.0f < x && x < 700.0f) {
        const sMessageLayout& layout = EditMessageLayout();
        SetPendingMessageLayout(layout.textX, layout.textY + 100.0f);
    }
    if (!text.empty())
        ShowTutorialText(text, std::move(onClosed), closeOnClick);
}

void GamesBase::HideTutorial()
{
    if (mMessageBox)
        mMessageBox->SetFadeTime(0.2f);
    if (mTutorialArrow1) {
        mTutorialArrow1->SetFadeTime(0.2f);
        mTutorialArrow1->Hide();
    }
    // Unlocked before CloseMessages, because the callback run there may show the next tutorial
    // text, which locks the buttons again. The other order would undo that new lock.
    if (mMenu)
        mMenu->LockButtons(false);
    CloseMessages();
}

// --- Drawing -------------------------------------------------------------------

void GamesBase::DrawMessageBox(Lume::Graphics* g)
{
    // Also guarantees that mMessageBox is set for the rest of the method.
    if (!IsMessageBoxVisible())
        return;
    const sMessageRect rect = UpdateMessageRect();
    const sMessageLayout& layout = EditMessageLayout();
    if (layout.background != nullptr) {
        // Colorizing is needed only during a fade; at full alpha the image is drawn as it is.
        const int alpha = std::clamp(mMessageBox->GetAlpha(), 0, 255);
        g->SetColor(Lume::Color(255, 255, 255, alpha));
        g->SetColorizeImages(alpha < 255);
        g->DrawImage(layout.background, int(rect.x), int(rect.y));
    } else {
        g->SetColor(Lume::Color(0, 0, 0, 96));
        g->FillRect(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
    }
    Lume::LumeAppBase* app = GetApp();
    // The text has its own position, and textX moves only the text, not the panel: on a 1000 wide
    // screen a box of 400 with textX 10 starts at 310.
    const float x = float(MessageScreenWidth(app)) / 2.0f - float(mMessageBox->GetWidth()) / 2.0f + layout.textX;
    const float y = float(MessageScreenHeight(app) - mMessageBox->GetLineCount() * mMessageBox->GetLineHeight() -
                          mMessageMargin) +
                    layout.textY;
    mMessageBox->DrawAt(g, int(x), int(y));
}
