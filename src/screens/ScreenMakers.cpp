/*
 * Keeps three replaceable factories in function-local statics, reached through slot functions that
 * the setters, getters and reset share. A slot is created empty on first use, so a setter can run
 * even during static initialisation. The getters return references to the slots themselves, so a
 * later set or reset shows through a reference already held.
 */
#include "screens/ScreenMakers.h"

namespace {

ScreenMakers::ScreenMaker& TrophyRoomMakerSlot()
{
    static ScreenMakers::ScreenMaker maker;
    return maker;
}

ScreenMakers::ScreenMaker& NotebookMakerSlot()
{
    static ScreenMakers::ScreenMaker maker;
    return maker;
}

ScreenMakers::DialogMaker& SettingsDialogMakerSlot()
{
    static ScreenMakers::DialogMaker maker;
    return maker;
}

} // namespace

void SetTrophyRoomMaker(ScreenMakers::ScreenMaker maker)
{
    TrophyRoomMakerSlot() = std::move(maker);
}

void SetNotebookMaker(ScreenMakers::ScreenMaker maker)
{
    NotebookMakerSlot() = std::move(maker);
}

void SetSettingsDialogMaker(ScreenMakers::DialogMaker maker)
{
    SettingsDialogMakerSlot() = std::move(maker);
}

const ScreenMakers::ScreenMaker& GetTrophyRoomMaker()
{
    return TrophyRoomMakerSlot();
}

const ScreenMakers::ScreenMaker& GetNotebookMaker()
{
    return NotebookMakerSlot();
}

const ScreenMakers::DialogMaker& GetSettingsDialogMaker()
{
    return SettingsDialogMakerSlot();
}

// Assigning nullptr empties a std::function: it then tests false, and calling it throws
// std::bad_function_call.
void ResetScreenMakers()
{
    TrophyRoomMakerSlot() = nullptr;
    NotebookMakerSlot() = nullptr;
    SettingsDialogMakerSlot() = nullptr;
}
