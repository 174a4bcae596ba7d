/*
 * Turns a bool, int, float or text into a constant, and copies and archives it. The text and both
 * numbers are stored side by side, so loading restores each as saved and parses nothing.
 */
#include "clips/ClipVar.h"

#include "common/StringUtils.h"
#include "registry/BinaryArchive.h"
#include "scene/SceneText.h"

#include <boost/serialization/string.hpp>

BOOST_CLASS_EXPORT_IMPLEMENT(TClipVar)

TClipVar::TClipVar(bool value)
    : mText(value ? L"true" : L"false"), miValue(value ? 1 : 0), mfValue(value ? 1.0f : 0.0f)
{
}

// Text and int are exact, while the float rounds beyond 24 bits: 16777217 is held as 16777216.0.
TClipVar::TClipVar(int value)
    : mText(Lume::WidenString(Lume::FormatToStdString("%d", value))), miValue(value),
      mfValue(static_cast<float>(value))
{
}

// For 2.75 the three forms are "2.750000", 2 and 2.75; for -2.75 the int is -2.
TClipVar::TClipVar(float value)
    : mText(Lume::WidenString(Lume::FormatToStdString("%f", static_cast<double>(value)))), mfValue(value)
{
    // Out-of-range floats (and NaN) have no int; they keep 0 rather than
    // converting to an undefined value.
    if (value > -2147483648.0f && value < 2147483648.0f)
        miValue = static_cast<int>(value);
}

TClipVar::TClipVar(const std::wstring& text) : mText(text) {}

std::shared_ptr<Lume::TClipContent> TClipVar::Clone() const
{
    return std::make_shared<TClipVar>(*this);
}

template <class Archive>
void TClipVar::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<Lume::TClipContent>(*this);
    ar& mText;
    ar& miValue;
    ar& mfValue;
}

template void TClipVar::serialize(Lume::BinaryOArchive&, const unsigned int);
template void TClipVar::serialize(Lume::BinaryIArchive&, const unsigned int);
