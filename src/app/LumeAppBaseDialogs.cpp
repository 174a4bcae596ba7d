// The dialog registry: dialogs by id, placed on the screen, made modal while
// shown, and the button ids they report.
#include "app/LumeAppBase.h"

#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

namespace {
// Keeps at most one dialog per id, in a map for look-up and a list in the order of adding. Adding
// closes the holder of that id first, then places the dialog, gives it a listener and hands it to
// the widget manager. Closing takes it out of both containers before touching the widget manager,
// so a look-up made from there on no longer finds it. Button events arrive with the dialog's id
// and leave as plain button ids.
constexpr int kFirstButtonId = Dialog::kFirstButtonId;
constexpr int kSecondButtonId = Dialog::kSecondButtonId;
} // namespace

Dialog* LumeAppBase::NewDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                               const std::wstring& footer, int buttonMode)
{
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* LumeAppBase::OpenDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                const std::wstring& footer, int buttonMode)
{
    CloseDialog(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

Dialog* LumeAppBase::FindDialog(int id) const
{
    const auto found = mDialogs.find(id);
    return found == mDialogs.end() ? nullptr : found->second;
}

void LumeAppBase::AddDialog(Dialog* dialog)
{
    AddDialog(dialog->mId, dialog);
}

void LumeAppBase::AddDialog(int id, Dialog* dialog)
{
    CloseDialog(id);
    // Zero width marks a dialog nobody has placed. On an 800 by 600 screen it becomes 400 wide, at
    // x 200 and y 120.
    if (dialog->mWidth == 0) {
        const int width = miWidth / 2;
        const int height = dialog->GetHeightForWidth(width);
        dialog->PlaceDialog((miWidth - width) / 2, miHeight / 5, width, height);
    }
    if (dialog->mDialogListener == nullptr)
        dialog->mDialogListener = this;
    mDialogs[id] = dialog;
    mDialogList.push_back(dialog);
    mpWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mpWidgetManager->PushModalWidget(dialog);
        ModalOpenedHook();
    }
}

bool LumeAppBase::CloseDialog(int id, bool remove, bool deleteIt)
{
    const auto found = mDialogs.find(id);
    if (found == mDialogs.end())
        return false;
    Dialog* dialog = found->second;
    // A dialog closed while its result is still -1 ends with 0; a result set earlier is kept.
    if (dialog->mResult == -1)
        dialog->mResult = 0;
    mDialogList.erase(std::remove(mDialogList.begin(), mDialogList.end(), dialog), mDialogList.end());
    mDialogs.erase(found);
    if (remove || deleteIt)
        mpWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClosedHook();
        mpWidgetManager->PopModalWidget(dialog);
    }
    // The close may come from the dialog's own button handler, so the object must outlive this
    // call; ProcessDeferredDeletes frees it later.
    if (deleteIt)
        DeferWidgetDeletion(dialog);
    return true;
}

bool LumeAppBase::CloseDialog(Dialog* dialog)
{
    return CloseDialog(dialog->mId);
}

void LumeAppBase::DialogButtonPress(int dialogId, int buttonId)
{
    // Dialog 5 reports its first button as 2005 and its second as 3005; other buttons are dropped.
    if (buttonId == kFirstButtonId)
        ButtonPress(dialogId + 2000);
    else if (buttonId == kSecondButtonId)
        ButtonPress(dialogId + 3000);
}

void LumeAppBase::DialogButtonDepress(int dialogId, int buttonId)
{
    if (buttonId == kFirstButtonId)
        ButtonDepress(dialogId + 2000, -1);
    else if (buttonId == kSecondButtonId)
        ButtonDepress(dialogId + 3000, -1);
}

} // namespace Lume
