/*
 * Turns the XML splash list into SplashEntry records and works out when each one starts.
 * ReadSplashFile finds the root element and hands the same parser to ReadSplashList, which carries
 * on from there and converts each element through SplashFromElement. A bad attribute travels as a
 * SplashBadAttribute exception from the conversion helpers up to the list loop, which logs it and
 * goes on with the next element. Syntax errors are not exceptions: the loop ends and HasFailed
 * tells them from a normal end of input.
 */
#include "screens/SplashFile.h"

#include "common/Log.h"
#include "common/StringUtils.h"
#include "resources/XMLParser.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// A required attribute that is absent or does not convert.
struct SplashBadAttribute {
    // Not owned: the names passed in are string literals, so the pointer outlives the unwinding.
    const wchar_t* name;
    std::wstring text;
};

// The result points into the element's own map, so use it before the element is read again; null
// means absent, unlike a present but empty attribute.
const std::wstring* SplashAttribute(const Lume::XMLElement& element, const wchar_t* name)
{
    const auto it = element.attributes.find(name);
    return it != element.attributes.end() ? &it->second : nullptr;
}

// Whole-text conversion; an absent attribute reads as empty text, which does
// not convert. Times must be finite and not negative.
template <class T> T SplashNumber(const Lume::XMLElement& element, const wchar_t* name)
{
    const std::wstring* value = SplashAttribute(element, name);
    const std::wstring text = value != nullptr ? *value : std::wstring();
    T result{};
    try {
        result = boost::lexical_cast<T>(Lume::WStringToString(text));
    } catch (const boost::bad_lexical_cast&) {
        throw SplashBadAttribute{name, text};
    }
    if constexpr (std::is_floating_point_v<T>) {
        // Text such as "nan" or "inf" converts without an exception, so it has to be caught here.
        // Integers skip this test, so a PosX of "-20" is accepted.
        if (!std::isfinite(result) || result < 0)
            throw SplashBadAttribute{name, text};
    }
    return result;
}

// A colour channel: read only when present and not empty; clamped to 0-255.
int SplashChannel(const Lume::XMLElement& element, const wchar_t* name, const std::string& fileName, int line)
{
    const std::wstring* value = SplashAttribute(element, name);
    if (value == nullptr || value->empty())
        return 0;
    const int read = SplashNumber<int>(element, name);
    // "300" becomes 255 and "-5" becomes 0, each with a log line; text that is not a number has
    // already thrown and costs the whole splash.
    const int clamped = std::clamp(read, 0, 255);
    if (clamped != read)
        Lume::LogFormat("Plik '%s', linia %d: atrybut '%s' = '%s' poza zakresem 0-255, przyjęto %d",
                        fileName.c_str(), line, Lume::WStringToString(name).c_str(),
                        Lume::WStringToString(*value).c_str(), clamped);
    return clamped;
}

SplashEntry SplashFromElement(const Lume::XMLElement& element, const std::string& fileName, int line)
{
    SplashEntry splash;
    const std::wstring* path = SplashAttribute(element, L"path");
    if (path == nullptr)
        throw SplashBadAttribute{L"path", std::wstring()};
    splash.path = Lume::WStringToString(*path);
    splash.fadeIn = SplashNumber<float>(element, L"FadeIn");
    splash.stay = SplashNumber<float>(element, L"Stay");
    splash.fadeOut = SplashNumber<float>(element, L"FadeOut");
    splash.x = SplashNumber<int>(element, L"PosX");
    splash.y = SplashNumber<int>(element, L"PosY");
    splash.red = SplashChannel(element, L"R", fileName, line);
    splash.green = SplashChannel(element, L"G", fileName, line);
    splash.blue = SplashChannel(element, L"B", fileName, line);
    return splash;
}

void LogSplashParseError(const Lume::XMLParser& parser, const std::string& fileName)
{
    Lume::LogFormat("Błąd składni xml w pliku '%s' w linii %d: '%s'", fileName.c_str(),
                    parser.GetCurrentLineNum(), Lume::WStringToString(parser.GetErrorText()).c_str());
}

void ReadSplashList(Lume::XMLParser& parser, const std::string& fileName, std::vector<SplashEntry>& out)
{
    Lume::XMLElement element;
    while (parser.NextElement(element)) {
        if (element.type == Lume::XMLElement::TYPE_TEXT)
            return;
        // End elements are passed over, so the closing tag of one splash leads on to the next.
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value != L"Splashscreen")
            return;
        const int line = parser.GetCurrentLineNum();
        try {
            // The entry is appended only once it has converted completely, so a throw leaves no
            // half-filled record.
            out.push_back(SplashFromElement(element, fileName, line));
        } catch (const SplashBadAttribute& bad) {
            Lume::LogFormat("Plik '%s', linia %d: splash pominięty, zły atrybut '%s' = '%s'",
                            fileName.c_str(), line, Lume::WStringToString(bad.name).c_str(),
                            Lume::WStringToString(bad.text).c_str());
        }
    }
    if (parser.HasFailed())
        LogSplashParseError(parser, fileName);
}

} // namespace

std::vector<SplashEntry> ReadSplashFile(Lume::XMLParser& parser, const std::string& fileName)
{
    std::vector<SplashEntry> splashes;
    Lume::XMLElement element;
    while (parser.NextElement(element)) {
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value == L"Splashscreens")
            ReadSplashList(parser, fileName, splashes);
        // The first start element decides: any other root gives an empty list. ReadSplashList has
        // already logged its own syntax error, so returning here avoids a second line.
        return splashes;
    }
    if (parser.HasFailed())
        LogSplashParseError(parser, fileName);
    return splashes;
}

std::vector<float> SplashStartTimes(const std::vector<SplashEntry>& splashes)
{
    std::vector<float> starts;
    starts.reserve(splashes.size() + 1);
    float next = 0.0f;
    starts.push_back(next);
    for (const SplashEntry& splash : splashes) {
        // Two splashes of 1 + 2 + 1 s give 0, 4.02 and 8.04. TSplashScreen::QueueSplash adds up
        // the same sum, so change both together.
        next += splash.fadeIn + splash.stay + splash.fadeOut + kSplashGap;
        starts.push_back(next);
    }
    return starts;
}
