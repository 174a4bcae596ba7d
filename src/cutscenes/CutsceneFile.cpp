// Reading a cutscene file: the root element, the defaults, frames and skip
// ranges, the elements of a frame with their renderables, and their motion keys.
#include "cutscenes/Cutscene.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/ImageExRenderable.h"
#include "scene/SceneText.h"
#include "scene/TextRenderables.h"
#include "scene/Transform.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <type_traits>

namespace {

// A failure with its own text, raised by Cutscene::Fail.
struct CutsceneFileError {
    // Already formatted by Fail. ParseOpened logs it as it stands, then adds the file name and the
    // parser's current line.
    std::string message;
};

// A number attribute whose value is not a number of its type (or is not finite).
struct CutsceneNumberError {};

std::string CutsceneNarrow(const std::wstring& text)
{
    return Lume::WStringToString(text);
}

// Null means the attribute is absent, which differs from one that is present but empty. The
// pointer leads into the element's own map, so it must not be used after that element is read into
// again.
const std::wstring* CutsceneAttribute(const Lume::XMLElement& element, const wchar_t* name)
{
    auto it = element.attributes.find(name);
    return it != element.attributes.end() ? &it->second : nullptr;
}

// Full-text conversion of the value; floats must also be finite.
template <class T>
T CutsceneConvert(const std::wstring& value)
{
    T result;
    // lexical_cast takes the whole text or nothing: "12" gives 12, while "12px", " 12" or an empty
    // value throws. Turning that into CutsceneNumberError lets ParseOpened report a bad number
    // apart from a bad structure.
    try {
        result = boost::lexical_cast<T>(CutsceneNarrow(value));
    } catch (const boost::bad_lexical_cast&) {
        throw CutsceneNumberError{};
    }
    if constexpr (std::is_floating_point_v<T>) {
        // lexical_cast accepts "nan" and "inf" for floating types, so they are refused here before
        // they can reach times, positions or scales.
        if (!std::isfinite(result))
            throw CutsceneNumberError{};
    }
    return result;
}

// Reads a number attribute when it is present; false when absent.
template <class T>
bool CutsceneNumber(const Lume::XMLElement& element, const wchar_t* name, T& out)
{
    const std::wstring* value = CutsceneAttribute(element, name);
    if (value == nullptr)
        return false;
    // The assignment comes only after a successful conversion. An absent attribute therefore
    // leaves the caller's default in place, and the callers rely on that instead of testing the
    // result.
    out = CutsceneConvert<T>(*value);
    return true;
}

bool CutsceneText(const Lume::XMLElement& element, const wchar_t* name, std::wstring& out)
{
    const std::wstring* value = CutsceneAttribute(element, name);
    if (value == nullptr)
        return false;
    out = *value;
    return true;
}

// "true" or "false", otherwise a full-text bool ("0" or "1").
bool CutsceneKeywordBool(const Lume::XMLElement& element, const wchar_t* name, bool& out)
{
    const std::wstring* value = CutsceneAttribute(element, name);
    if (value == nullptr)
        return false;
    if (*value == L"true")
        out = true;
    else if (*value == L"false")
        out = false;
    else
        out = CutsceneConvert<bool>(*value);
    return true;
}

// These names must match the tags ParseMotionKey handles: ParseElements uses this test as its
// guard and then ignores ParseMotionKey's answer.
bool CutsceneIsMotionKey(const std::wstring& tag)
{
    return tag == L"move" || tag == L"zoom" || tag == L"rotate";
}

} // namespace

// Builds the message and leaves by exception, so callers need no return after it. It has to be
// called inside the try block of ParseOpened, where the exception is caught.
void Cutscene::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It runs on a copy because vsnprintf uses up the argument list,
    // which the second pass needs from its start. A negative result, a formatting error, gives an
    // empty message.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(size > 0 ? std::size_t(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    throw CutsceneFileError{message};
}

// The single point through which the parse methods advance. They share mParser and its position,
// so an element consumed by one method is gone for the others. False ends the calling loop.
bool Cutscene::NextParsed(Lume::XMLElement& element)
{
    return mParser->NextElement(element);
}

// Sets up a fresh parser on the file and hands over to ParseOpened. A file that can't be opened is
// logged here, since there is no line number to report yet.
bool Cutscene::ParseFile(const std::string& path)
{
    mParser = std::make_shared<Lume::XMLParser>();
    if (!mParser->OpenFile(path)) {
        Lume::LogFormat("Błąd parsowania xml '%s'", ("Nie mozna otworzyc pliku '" + path + "'").c_str());
        return false;
    }
    return ParseOpened(path);
}

bool Cutscene::ParseText(const std::string& text, const std::string& name)
{
    mParser = std::make_shared<Lume::XMLParser>();
    mParser->SetSourceText(text);
    return ParseOpened(name);
}

// Looks for the root element, lets ParseSections read its content, and turns every exception from
// the parse methods into log lines and false. An input without a root element also gives false.
// Reading stops after the root.
bool Cutscene::ParseOpened(const std::string& name)
{
    bool readRoot = false;
    try {
        Lume::XMLElement element;
        while (!readRoot && NextParsed(element)) {
            // Declarations and comments may stand before the root. Any other element that is not a
            // start tag is an error.
            if (element.type == Lume::XMLElement::TYPE_INSTRUCTION || element.type == Lume::XMLElement::TYPE_COMMENT)
                continue;
            if (element.type == Lume::XMLElement::TYPE_START) {
                if (element.value != L"cutscene")
                    Fail("Oczekiwałem sekcji 'cutscene' a dostałem '%s'", CutsceneNarrow(Lume::QuotedText(element.value)).c_str());
                // Cleared first because CutsceneText leaves its target alone when the attribute is
                // absent, and an earlier name would otherwise remain.
                mName.clear();
                CutsceneText(element, L"name", mName);
                ParseSections();
                readRoot = true;
            } else {
                Fail("Nieoczekiwana sekcja '%s'", CutsceneNarrow(Lume::QuotedText(element.value)).c_str());
            }
        }
    } catch (const CutsceneFileError& error) {
        Lume::LogFormat("Błąd parsowania xml '%s'", error.message.c_str());
        Lume::LogFormat("Plik '%s', linia %d", name.c_str(), mParser->GetCurrentLineNum());
        return false;
    } catch (const CutsceneNumberError&) {
        Lume::LogFormat("Błąd parsowania wartości liczbowej");
        Lume::LogFormat("Plik '%s', linia %d", name.c_str(), mParser->GetCurrentLineNum());
        return false;
    } catch (...) {
        // Catches what the two error types don't cover, such as an exception passing out of the
        // resource manager while a font is fetched.
        Lume::LogFormat("Nieznany błąd parsowania xml");
        Lume::LogFormat("Plik '%s', linia %d", name.c_str(), mParser->GetCurrentLineNum());
        return false;
    }
    if (mParser->HasFailed())
        Lume::LogFormat("Błąd składni xml w pliku '%s' w linii %d: '%s'", name.c_str(), mParser->GetCurrentLineNum(),
                        CutsceneNarrow(mParser->GetErrorText()).c_str());
    // Released only now because the log lines above still ask the parser for its line number and
    // error text.
    mParser.reset();
    return readRoot;
}

// Each section's reader consumes everything up to and including that section's end tag. The end
// tag seen by this loop is therefore the one of the root, and it ends the parse.
void Cutscene::ParseSections()
{
    Lume::XMLElement element;
    while (NextParsed(element)) {
        if (element.type == Lume::XMLElement::TYPE_END)
            return;
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value == L"defaults") {
            // A second defaults section replaces the first one whole. Without a frameTime
            // attribute the time goes back to the 5 seconds a new Frame starts with.
            mDefaults = Frame();
            CutsceneNumber(element, L"frameTime", mDefaults.mTime);
            ParseElements(mDefaults, nullptr, 0);
        } else if (element.value == L"frame") {
            Frame frame;
            // Copied at this moment, so defaults affect only the frames that follow them in the
            // file. With frameTime="3", a frame without a time lasts 3 seconds and one with
            // time="8" lasts 8.
            frame.mTime = mDefaults.mTime;
            CutsceneNumber(element, L"time", frame.mTime);
            ParseElements(frame, nullptr, 0);
            // The vector gets a copy of the frame, but the copy shares the same element objects
            // through their shared pointers.
            mFrames.push_back(frame);
        } else if (element.value == L"skipRanges") {
            ParseSkipRanges();
        } else {
            Fail("Nieoczekiwana sekcja '%s'", CutsceneNarrow(Lume::QuotedText(element.value)).c_str());
        }
    }
}

void Cutscene::ParseSkipRanges()
{
    Lume::XMLElement element;
    while (NextParsed(element)) {
        if (element.type == Lume::XMLElement::TYPE_END)
            return;
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value != L"skipRange")
            Fail("Nieoczekiwana sekcja '%s'", CutsceneNarrow(Lume::QuotedText(element.value)).c_str());
        SkipRange range;
        // Both ends are mandatory. The zeros in a new SkipRange are no usable default, so a
        // missing attribute fails the file.
        if (!CutsceneNumber(element, L"begTime", range.mBegTime))
            Fail("Brak parametru begTime");
        if (!CutsceneNumber(element, L"endTime", range.mEndTime))
            Fail("Brak parametru endTime");
        mSkipRanges.push_back(range);
        // Moves past the range's own end tag. Otherwise the loop would take it for the end of
        // skipRanges and drop the ranges after it.
        mParser->SkipToEndTag(element);
    }
}

// Reads the attributes shared by clips, texts, images and sounds, then builds the transform from
// them. Values the element already holds, such as the 512, 384 position of an image, stay when
// their attribute is absent.
void Cutscene::ParseElementBase(FrameBase& base, const Lume::XMLElement& element)
{
    CutsceneText(element, L"name", base.mName);
    // Where two attributes fill one field, the later read wins: Path beats name, and transx="20"
    // beats positionX="10".
    CutsceneText(element, L"Path", base.mName);
    CutsceneNumber(element, L"positionX", base.mPositionX);
    CutsceneNumber(element, L"transx", base.mPositionX);
    CutsceneNumber(element, L"positionY", base.mPositionY);
    CutsceneNumber(element, L"transy", base.mPositionY);
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scale = 1.0f;
    // The common scale is applied first so that a single axis can override it: scale="2" with
    // scaleX="3" gives 3 by 2.
    if (CutsceneNumber(element, L"scale", scale))
        scaleX = scaleY = scale;
    CutsceneNumber(element, L"scaleX", scaleX);
    CutsceneNumber(element, L"scaleY", scaleY);
    float rotation = 0.0f;
    CutsceneNumber(element, L"rotate", rotation);
    int flipV = 0;
    int flipH = 0;
    CutsceneNumber(element, L"bFlipV", flipV);
    CutsceneNumber(element, L"bFlipH", flipH);
    CutsceneNumber(element, L"delay", base.mDelay);
    CutsceneNumber(element, L"time", base.mTime);
    CutsceneNumber(element, L"fadeOutTime", base.mFadeOutTime);
    CutsceneNumber(element, L"fadeInTime", base.mFadeInTime);
    CutsceneNumber(element, L"startAnimTime", base.mStartAnimTime);
    CutsceneNumber(element, L"stopAnimTime", base.mStopAnimTime);

    base.mTransform = std::make_shared<Lume::TTransform>();
    base.mTransform->SetTranslation(base.mPositionX, base.mPositionY);
    if (scaleX != 1.0f || scaleY != 1.0f)
        base.mTransform->SetScale(scaleX, scaleY);
    // Only the value 1 flips; other integers are ignored. bFlipH negates the x factor and bFlipV
    // the y factor, on top of the scale set above.
    if (flipV == 1 || flipH == 1)
        base.mTransform->Scale(Lume::LumeVector2(flipH == 1 ? -1.0f : 1.0f, flipV == 1 ? -1.0f : 1.0f));
    if (rotation != 0.0f)
        base.mTransform->Rotate(rotation);
}

// Gives 1 for right, -1 for left and 0 for everything else. Only the three listed spellings of
// each word count, so "rIGHT" gives 0 without an error.
int Cutscene::ParseJustification(const std::wstring& value)
{
    if (value == L"RIGHT" || value == L"right" || value == L"Right")
        return 1;
    if (value == L"LEFT" || value == L"left" || value == L"Left")
        return -1;
    return 0;
}

// Appends one key to the matching list of the element, in file order. Absent attributes keep the
// struct's defaults, for example a time of 1 second. For a foreign tag it answers false and reads
// nothing further.
bool Cutscene::ParseMotionKey(FrameBase& base, const Lume::XMLElement& element)
{
    if (element.value == L"move") {
        ImageMove move;
        CutsceneNumber(element, L"speedX", move.mSpeedX);
        CutsceneNumber(element, L"speedY", move.mSpeedY);
        CutsceneNumber(element, L"delay", move.mDelay);
        CutsceneNumber(element, L"time", move.mTime);
        CutsceneNumber(element, L"accelTime", move.mAccelTime);
        CutsceneNumber(element, L"slowdownTime", move.mSlowdownTime);
        base.mMoves.push_back(move);
    } else if (element.value == L"zoom") {
        ImageZoom zoom;
        CutsceneNumber(element, L"scale", zoom.mScale);
        CutsceneNumber(element, L"delay", zoom.mDelay);
        CutsceneNumber(element, L"time", zoom.mTime);
        base.mZooms.push_back(zoom);
    } else if (element.value == L"rotate") {
        ImageRotate rotate;
        CutsceneNumber(element, L"angle", rotate.mAngle);
        CutsceneNumber(element, L"delay", rotate.mDelay);
        CutsceneNumber(element, L"time", rotate.mTime);
        base.mRotates.push_back(rotate);
    } else {
        return false;
    }
    // The key's own end tag.
    Lume::XMLElement end;
    // It must be consumed here: the calling loops stop at the first end tag they see and would
    // otherwise leave the enclosing element too early.
    NextParsed(end);
    return true;
}

// Reads the content of an element that may hold nothing but motion keys, through the element's end
// tag. Clips don't use it, because their keys stand among child elements.
void Cutscene::ParseMotionKeys(FrameBase& base)
{
    Lume::XMLElement element;
    while (NextParsed(element)) {
        if (element.type == Lume::XMLElement::TYPE_END)
            return;
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (!ParseMotionKey(base, element))
            Fail("Nieoczekiwana sekcja '%s'", CutsceneNarrow(Lume::QuotedText(element.value)).c_str());
    }
}

// Reads the children of a frame, of the defaults or of a clip into target, through the closing
// tag. For a clip, target and clip are two views of the same object: target takes the children,
// clip takes the motion keys.
void Cutscene::ParseElements(Frame& target, ClipCutscene* clip, int depth)
{
    // Each nested clip costs one level of recursion, so the limit bounds the stack. Frames start
    // at 0; a clip at depth 256 is still read, and one more level fails the file.
    if (depth > kMaxClipDepth)
        Fail("Zbyt głębokie zagnieżdżenie elementów");
    // Parsing also works with no application at all: resources is then null, texts get a null
    // font, images a null picture, and localized texts keep their raw form.
    Lume::LumeAppBase* app = GetApp() != nullptr ? GetApp() : Lume::gApplication;
    Lume::ResourceManager* resources = app != nullptr ? app->mpResourceManager.get() : nullptr;
    Lume::XMLElement element;
    while (NextParsed(element)) {
        if (element.type == Lume::XMLElement::TYPE_END)
            return;
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        // The reference stays valid through the whole branch, since nested calls read into their
        // own local elements and not into this one.
        const std::wstring& tag = element.value;
        if (tag == L"clip") {
            auto nested = std::make_shared<ClipCutscene>();
            // ClipCutscene inherits an mTime from both bases, so the name must be qualified. It is
            // set before ParseElementBase so that a time attribute can still override the default.
            nested->FrameBase::mTime = mDefaults.mTime;
            ParseElementBase(*nested, element);
            ParseElements(*nested, nested.get(), depth + 1);
            target.mElements.push_back(nested);
        } else if (tag == L"text") {
            auto text = std::make_shared<FrameText>();
            ParseElementBase(*text, element);
            std::wstring value;
            if (CutsceneText(element, L"justification", value))
                text->mJustification = ParseJustification(value);
            // An absent attribute keeps 1024. A width of 8192 passes, while 8193 is reported as a
            // bad number.
            if (CutsceneNumber(element, L"wordWrap", text->mWordWrap) && text->mWordWrap > kMaxWordWrap)
                throw CutsceneNumberError{};
            // Stricter than CutsceneKeywordBool: only "true" turns it on, and anything else, even
            // "1", turns it off without an error.
            if (CutsceneText(element, L"darkBackground", value))
                text->mDarkBackground = value == L"true";
            if (CutsceneText(element, L"color", value)) {
                int packed = 0;
                // The colour needs a lower-case "0x" prefix. A value that lacks it or fails to
                // parse is no error; the text stays opaque white.
                if (value.size() >= 2 && value[0] == L'0' && value[1] == L'x' && Lume::ParseHexInt(value, packed))
                    text->mColor = Lume::Color(static_cast<uint32_t>(packed));
            }
            std::wstring fontId = L"FONT_DEFAULT";
            CutsceneText(element, L"font", fontId);
            text->mFont = resources != nullptr ? resources->GetFontThrow(CutsceneNarrow(fontId)) : nullptr;
            // Overrides both fade times that ParseElementBase has just read: fadeInTime="2" with
            // fadingTime="1" fades in and out over 1 second.
            if (CutsceneNumber(element, L"fadingTime", text->mFadingTime))
                text->mFadeInTime = text->mFadeOutTime = text->mFadingTime;
            std::wstring shown;
            CutsceneText(element, L"sText", shown);
            // "L#INTRO" is looked up under the key "INTRO". A bare "L#" has no key and is shown
            // literally, as is the whole text when the lookup gives an empty string.
            if (shown.size() > 2 && shown[0] == L'L' && shown[1] == L'#' && app != nullptr) {
                std::wstring localized = app->GetString(CutsceneNarrow(shown.substr(2)));
                if (!localized.empty())
                    shown = localized;
            }
            text->mRenderable = std::make_shared<Lume::TRenderableString>(shown, text->mFont, true);
            text->mRenderable->SetJustification(text->mJustification, false);
            text->mRenderable->SetWrapWidth(text->mWordWrap, false);
            text->mRenderable->SetColor(text->mColor.mRed, text->mColor.mGreen, text->mColor.mBlue,
                                        text->mColor.mAlpha, true);
            ParseMotionKeys(*text);
            // The same object goes into both lists: mTexts holds only the texts, while mElements
            // keeps all children in file order. A change made through one list shows in the other.
            target.mTexts.push_back(text);
            target.mElements.push_back(text);
        } else if (tag == L"image" || tag == L"Image" || tag == L"ImageEx") {
            auto image = std::make_shared<FrameImage>();
            ParseElementBase(*image, element);
            std::wstring value;
            int packedColor = 0;
            const bool hasColor = CutsceneText(element, L"color", value);
            if (hasColor)
                Lume::StringToInt(value, packedColor, -1);
            int filtering = 1;
            // The presence is remembered, as for the colour, so that an absent attribute leaves
            // the renderable's own setting alone. When present, only 1 turns filtering on.
            const bool hasFiltering = CutsceneNumber(element, L"Filtering", filtering);
            std::wstring align;
            std::wstring valign;
            CutsceneText(element, L"align", align);
            CutsceneText(element, L"valign", valign);
            bool additive = false;
            // Goes through the plain bool conversion, so "1" works but "true" fails the file,
            // unlike the sound's looping and fadeout.
            CutsceneNumber(element, L"additive", additive);

            Lume::Image* picture = nullptr;
            bool built = true;
            // Whatever goes wrong while fetching the picture or building the renderable becomes an
            // error naming the picture, instead of the unknown error logged by ParseOpened.
            try {
                if (resources != nullptr)
                    picture = resources->GetImage(CutsceneNarrow(image->mName));
                image->mRenderable = std::make_shared<Lume::TImageExRenderable>(picture);
            } catch (...) {
                built = false;
            }
            if (!built)
                Fail("Nie można wczytać obrazka '%s'", CutsceneNarrow(image->mName).c_str());
            // Alignment shifts the transform by half a cel: for a cel 200 wide, left adds 100 and
            // right subtracts 100. Other values, or no picture, cause no shift.
            const float w = picture != nullptr ? float(picture->GetCelWidth()) : 0.0f;
            const float h = picture != nullptr ? float(picture->GetCelHeight()) : 0.0f;
            if (align == L"left")
                image->mTransform->Translate(w / 2.0f, 0.0f);
            else if (align == L"right")
                image->mTransform->Translate(-w / 2.0f, 0.0f);
            if (valign == L"top")
                image->mTransform->Translate(0.0f, h / 2.0f);
            else if (valign == L"bottom")
                image->mTransform->Translate(0.0f, -h / 2.0f);
            if (hasColor) {
                image->mRenderable->SetUseBaseColor(true);
                image->mRenderable->SetBaseColor(Lume::Color(static_cast<uint32_t>(packedColor)));
            }
            if (hasFiltering)
                image->mRenderable->SetFiltering(filtering == 1);
            if (additive)
                image->mRenderable->SetDrawMode(1);
            ParseMotionKeys(*image);
            target.mElements.push_back(image);
        } else if (tag == L"focus") {
            // A focus skips ParseElementBase, so its mTransform and mRenderable stay null; test
            // mFocus before using either. Its position starts from the 512, 384 of the FrameImage
            // constructor.
            auto focus = std::make_shared<FrameImage>();
            focus->mFocus = true;
            CutsceneNumber(element, L"positionX", focus->mPositionX);
            CutsceneNumber(element, L"positionY", focus->mPositionY);
            CutsceneNumber(element, L"delay", focus->mDelay);
            CutsceneNumber(element, L"time", focus->mTime);
            CutsceneNumber(element, L"fadeInTime", focus->mFadeInTime);
            unsigned int alpha = 192;
            // Read as a wider integer because lexical_cast to unsigned char would take a single
            // character, not a number. Values above 255 wrap: 300 becomes 44.
            if (CutsceneNumber(element, L"alpha", alpha))
                focus->mAlpha = static_cast<unsigned char>(alpha % 256);
            ParseMotionKeys(*focus);
            target.mElements.push_back(focus);
        } else if (tag == L"sound" || tag == L"Sound") {
            auto sound = std::make_shared<FrameSound>();
            ParseElementBase(*sound, element);
            std::wstring id;
            if (CutsceneText(element, L"id", id))
                sound->mId = CutsceneNarrow(id);
            CutsceneKeywordBool(element, L"looping", sound->mLooping);
            CutsceneKeywordBool(element, L"fadeout", sound->mFadeOut);
            CutsceneNumber(element, L"balance", sound->mBalance);
            CutsceneNumber(element, L"volume", sound->mVolume);
            ParseMotionKeys(*sound);
            target.mElements.push_back(sound);
        } else if (clip != nullptr && CutsceneIsMotionKey(tag)) {
            // Reached only inside a clip; a motion key placed directly in a frame or in the
            // defaults fails as an unexpected section.
            ParseMotionKey(*clip, element);
        } else {
            Fail("Nieoczekiwana sekcja '%s'", CutsceneNarrow(tag).c_str());
        }
    }
}
