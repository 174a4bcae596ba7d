#include "screens/SettingsDialog.h"

namespace {

constexpr int kSettingsDialogWidth = 1024;
constexpr int kSettingsDialogHeight = 768;

} // namespace

SettingsDialog::SettingsDialog()
{
    Resize(0.0f, 0.0f, kSettingsDialogWidth, kSettingsDialogHeight);
}

void SettingsDialog::Close()
{
    SetVisible(false);
    if (mOnClose)
        mOnClose();
}

void SettingsDialog::MouseUp(int x, int y, int button, int clicks)
{
    (void)x, (void)y, (void)button, (void)clicks;
    Close();
}
