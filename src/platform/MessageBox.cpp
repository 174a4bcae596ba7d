/*
 * Derives a message box's buttons and its default button from the bits of its type.
 */
#include "platform/MessageBox.h"

namespace Lume::Platform {

int MessageBoxButtons(uint32_t type, MessageBoxButton (&buttons)[2])
{
    // The mask drops icon and default-button bits: 0x124 becomes 0x04, Yes and No.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        buttons[0] = {IDOK, "OK"};
        buttons[1] = {IDCANCEL, "Cancel"};
        return 2;
    case MB_YESNO:
        buttons[0] = {IDYES, "Yes"};
        buttons[1] = {IDNO, "No"};
        return 2;
    case MB_RETRYCANCEL:
        buttons[0] = {IDRETRY, "Retry"};
        buttons[1] = {IDCANCEL, "Cancel"};
        return 2;
    default:
        buttons[0] = {IDOK, "OK"};
        return 1;
    }
}

int MessageBoxDefaultButton(uint32_t type, int count)
{
    // A box with one button keeps index 0 even when MB_DEFBUTTON2 is set.
    return (type & MB_DEFBUTTON2) != 0 && count > 1 ? 1 : 0;
}

} // namespace Lume::Platform
