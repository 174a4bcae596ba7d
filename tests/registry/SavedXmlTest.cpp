// Saved XML documents and the NUL character, which XML 1.0 allows nowhere: as
// a byte or as a character reference it refuses the whole document.
#include "registry/SavedState.h"
#include "registry/XmlArchive.h"

#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Lume {
namespace {

// Copies by the string's length rather than up to a terminator, so the case with a NUL byte inside
// keeps its tail.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(SavedXmlTest, ANulCharacterRefusesTheDocument)
{
    std::ostringstream out;
    {
        // The inner scope matters: the archive writes its closing tag when it is destroyed, so the
        // text is complete only after the brace.
        boost::archive::xml_oarchive archive(out);
        const std::string text = "before-after";
        archive << boost::serialization::make_nvp("text", text);
    }
    const std::string valid = out.str();
    // "before" has six characters, so this is the index of the dash.
    const size_t dash = valid.find("before-after") + 6;
    // A failed find would have given npos + 6, which wraps to 5; the same wrapped sum is compared
    // here.
    ASSERT_NE(dash, std::string::npos + 6);
    const auto with = [&](const std::string& middle) {
        // One character is swapped for the middle text: "&#48;" is the digit 0, giving
        // "before0after".
        return valid.substr(0, dash) + middle + valid.substr(dash + 1);
    };
    const struct {
        const char* what;
        std::string document;
        bool loads;
        std::string text;
    } cases[] = {
        {"valid", valid, true, "before-after"},
        {"a reference to another character", with("&#48;"), true, "before0after"},
        {"a NUL byte", with(std::string(1, '\0')), false, ""},
        {"a decimal reference", with("&#0;"), false, ""},
        {"a hexadecimal reference", with("&#x00;"), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        const bool loaded = LoadXmlFromBytes(Bytes(c.document), "saved.xml", [&](XmlIArchive& archive) {
            archive >> boost::serialization::make_nvp("text", text);
        });
        EXPECT_EQ(loaded, c.loads);
        if (c.loads)
            EXPECT_EQ(text, c.text);
        // The wide reader gets the same bytes and must come to the same verdict; its text is not
        // compared.
        const bool wideLoaded = LoadWideXmlFromBytes(Bytes(c.document), "saved.xml", [&](XmlWIArchive& archive) {
            archive >> boost::serialization::make_nvp("text", text);
        });
        EXPECT_EQ(wideLoaded, c.loads) << "the wide reader";
    }
}

} // namespace
} // namespace Lume
