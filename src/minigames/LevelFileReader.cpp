/*
 * Reads an XML level file by finding its root element and handing the open parser to the
 * minigame's own reader. Helpers for attributes, numbers and unexpected elements report a problem
 * by throwing, either a std::string or boost::bad_lexical_cast, so section readers need no error
 * returns. ReadLevelFile is the one place that catches; it logs the problem with the file and line
 * and returns false. These helpers are therefore meant to be called from inside a LevelRootReader.
 */
#include "minigames/LevelFileReader.h"

#include "common/Log.h"
#include "common/QuotedText.h"
#include "common/StringUtils.h"
#include "common/TextEncoding.h"
#include "resources/XMLParser.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace {

// The longest thrown message, with its terminating zero.
constexpr size_t kLevelFileMessageSize = 1024;

template <class T> T LevelFileConvert(const std::wstring& text)
{
    // Converted from the wide text itself, as narrowing would turn characters
    // above U+00FF into something that might convert.
    const T value = boost::lexical_cast<T>(text);
    // boost::lexical_cast accepts texts such as "inf" and "nan" for floating types, so they are
    // turned into the same error as text that is no number. The branch drops out for integers.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            throw boost::bad_lexical_cast(typeid(std::wstring), typeid(T));
    }
    return value;
}

void LevelFileLogPlace(const std::string& path, const Lume::XMLParser& parser)
{
    // The line number is above zero only once the parser has begun reading, so a file that could
    // not be opened gets no place line.
    if (parser.GetCurrentLineNum() > 0)
        Lume::LogFormat("Plik '%s', linia %d", path.c_str(), parser.GetCurrentLineNum());
}

} // namespace

void ThrowParseError(const char* format, ...)
{
    char buffer[kLevelFileMessageSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // On a formatting error the buffer's content is not to be relied on, so an empty message is
    // thrown. Overlong text is already cut and terminated by vsnprintf.
    if (length < 0)
        buffer[0] = '\0';
    throw std::string(buffer);
}

void ThrowUnexpectedSection(const Lume::XMLElement& element)
{
    ThrowParseError("Nieoczekiwana sekcja '%s'", LevelText(Lume::QuotedText(element.value)).c_str());
}

bool ReadLevelFile(const std::string& path, const std::string& rootName, const LevelRootReader& readRoot)
{
    // Owned for the read only: the section readers get it by reference.
    const auto parser = std::make_shared<Lume::XMLParser>();
    bool readTheRoot = false;
    try {
        if (!parser->OpenFile(path))
            ThrowParseError("Nie mozna otworzyc pliku '%s'", path.c_str());
        const std::wstring wideRoot = Lume::Utf8ToWide(rootName);
        Lume::XMLElement element;
        // Stops at the first root, at a failure or at the end of the input. The sections are
        // consumed inside readRoot, which leaves the parser where it stopped.
        while (!readTheRoot && !parser->HasFailed() && parser->NextElement(element)) {
            switch (element.type) {
            case Lume::XMLElement::TYPE_START:
                if (element.value != wideRoot)
                    ThrowParseError("Oczekiwałem sekcji '%s' a dostałem '%s'", rootName.c_str(),
                                    LevelText(Lume::QuotedText(element.value)).c_str());
                readRoot(*parser, element);
                // Set only after readRoot returns, so a throw inside it cannot count as a root
                // that was read.
                readTheRoot = true;
                break;
            case Lume::XMLElement::TYPE_INSTRUCTION:
            case Lume::XMLElement::TYPE_COMMENT:
                break;
            default:
                ThrowUnexpectedSection(element);
            }
        }
    } catch (const std::string& message) {
        Lume::LogFormat("Błąd parsowania xml '%s'", message.c_str());
        LevelFileLogPlace(path, *parser);
        return false;
    } catch (const boost::bad_lexical_cast&) {
        Lume::LogFormat("Błąd parsowania wartości liczbowej");
        LevelFileLogPlace(path, *parser);
        return false;
    } catch (...) {
        // Anything else thrown by a section reader also ends here, so callers see a false result
        // and not an exception.
        Lume::LogFormat("Nieznany błąd parsowania xml");
        LevelFileLogPlace(path, *parser);
        return false;
    }
    // A syntax error ends the sections' loops as the end of the file would; the
    // file was not read whole, so it is no success.
    if (parser->HasFailed()) {
        Lume::LogFormat("Błąd składni xml w pliku '%s' w linii %d: '%s'", path.c_str(),
                        parser->GetCurrentLineNum(), LevelText(parser->GetErrorText()).c_str());
        return false;
    }
    return readTheRoot;
}

// The reference points into the element's attributes and holds only while that element lives
// unchanged. ThrowParseError does not return, so the end iterator is not dereferenced.
const std::wstring& RequireAttr(const Lume::XMLElement& element, const char* name)
{
    const auto found = element.attributes.find(Lume::WidenString(name));
    if (found == element.attributes.end())
        ThrowParseError("Brak atrybtu '%s'", name);
    return found->second;
}

// "12" gives 12, while "12px", " 12" and an empty attribute throw.
int LevelInt(const std::wstring& text)
{
    return LevelFileConvert<int>(text);
}

float LevelFloat(const std::wstring& text)
{
    return LevelFileConvert<float>(text);
}

std::string LevelText(const std::wstring& text)
{
    return Lume::WideToUtf8(text);
}
