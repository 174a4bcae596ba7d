// A typed constant placed in a clip tree: a text with the int and float it
// stands for, read by code that reaches it by path.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <string>

class TClipVar : public Lume::TClipContent {
public:
    TClipVar() = default;
    // "true"/"false", 1/0, 1.0/0.0.
    explicit TClipVar(bool value);
    // "%d", the value, the value as a float.
    explicit TClipVar(int value);
    // "%f" (six decimals), the value truncated toward zero, the value.
    explicit TClipVar(float value);
    // The text only; the numbers stay 0.
    explicit TClipVar(const std::wstring& text);
    TClipVar(const TClipVar&) = default;
    ~TClipVar() override = default;

    std::shared_ptr<Lume::TClipContent> Clone() const override;

    const std::wstring& GetText() const { return mText; }
    int GetInt() const { return miValue; }
    float GetFloat() const { return mfValue; }

private:
    std::wstring mText;
    int miValue = 0;
    float mfValue = 0.0f;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(TClipVar, "TClipVar")
