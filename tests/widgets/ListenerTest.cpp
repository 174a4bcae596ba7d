/*
 * Pins what the widget listener interfaces do by default: the compile-time checks settle which of
 * them can be built as they stand, and the one test at run time asks a plain EditListener about
 * keys, characters and texts and expects it to accept them.
 */
#include "widgets/CheckboxListener.h"
#include "widgets/EditListener.h"
#include "widgets/ScrollListener.h"
#include "widgets/SliderListener.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// Every slider owner must hear the value; the other listeners have bodies throughout.
static_assert(std::is_abstract_v<SliderListener>);
static_assert(!std::is_abstract_v<ScrollListener> && !std::is_abstract_v<CheckboxListener> &&
              !std::is_abstract_v<EditListener>);

TEST(EditListenerDefaults, AllowEveryKeyCharacterAndText)
{
    // Building a bare listener relies on the assertion above: an abstract EditListener would not
    // compile here.
    EditListener listener;
    for (const int key : {0, 8, 13, 46, 254, 300})
        EXPECT_TRUE(listener.AllowKey(1, key)) << key;
    for (const char16_t character : {u'\0', u'a', u'\t', u'\xFFFF'})
        EXPECT_TRUE(listener.AllowChar(1, character)) << int(character);
    for (const wchar_t* text : {L"", L"Player", L"\x263A twelve characters long"})
        EXPECT_TRUE(listener.AllowText(1, text));
}

} // namespace
} // namespace Lume
