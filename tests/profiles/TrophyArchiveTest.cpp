// How trophies are saved in the profile's XML: each item under its class
// name, each class's base as a child element, the fields in their order, and
// every class and value (the largest float included) read back as written.
#include "ProfileTestSupport.h"
#include "graphics/MemoryImage.h"
#include "profiles/TrophyKinds.h"
#include "resources/ResourceManager.h"
#include "scene/SavedReferences.h"

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace ProfileTesting;
using Trophies = std::vector<std::shared_ptr<Trophy>>;

// Gives the trophy field values that follow from its id, so that swapped objects or fields show
// up. The remainder by 3 picks the state: id 3 is open, id 4 finished, id 5 failed. Only id 0 gets
// an icon name that the fixture's resources know. The same object is returned, not a copy.
template <class T>
std::shared_ptr<T> Numbered(std::shared_ptr<T> trophy, std::int32_t id)
{
    trophy->iID = id;
    trophy->sDesc = "DESC_" + std::to_string(id);
    trophy->sIcoName = id == 0 ? "IMAGE_TROP_ARCH1" : "IMAGE_UNKNOWN_" + std::to_string(id);
    trophy->bFinished = id % 3 == 1;
    trophy->bFailed = id % 3 == 2;
    return trophy;
}

// One trophy of each of the thirteen classes. The id given by Numbered equals the position in the
// list, and the tests below rely on that: 4 is the fish, 7 the speed and 9 the EMUT trophy. Keep
// the two in step when adding a class.
Trophies AllKinds()
{
    auto fish = std::make_shared<FishTrophy>(11, "FISH", 8, 16);
    fish->m_stageFailed = true;
    fish->iTotal = 3;
    auto speed = std::make_shared<SpeedTrophy>(12, "SPEED", 120.5f, 2);
    // 0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    speed->fTotal = 0.1f;
    speed->iTotal = 1;
    // FLT_MAX is the edge of the range: rounded up in the text, it would no longer fit a float
    // when read.
    auto emut = std::make_shared<EMUTTrophy>(13, "EMUT", FLT_MAX, 1, 3, "TRotateGame");
    emut->iTotal = -7;
    return {
        Numbered(std::make_shared<ArchTrophy>(1, "ARCH", 7), 0),
        Numbered(std::make_shared<MayaTrophy>(2, "MAYA", 10), 1),
        Numbered(std::make_shared<TracesTrophy>(3, "TRACES", 4), 2),
        Numbered(std::make_shared<SlidersTrophy>(4, "SLIDERS", 3), 3),
        Numbered(fish, 4),
        Numbered(std::make_shared<NoMistakeTrophy>(5, "NOMISTAKE", 11, "TH1OrderGame"), 5),
        Numbered(std::make_shared<AAFATrophy>(6, "AAFA", 2, "TrapMiniGame"), 6),
        Numbered(speed, 7),
        Numbered(std::make_shared<AMUTTrophy>(7, "AMUT", 300.0f, 1, "TMinigameWheels2D"), 8),
        Numbered(emut, 9),
        Numbered(std::make_shared<ELUTTrophy>(8, "ELUT", 80.25f, 12, 12, "TRiddleGame"), 10),
        Numbered(std::make_shared<HoUnderTimeTrophy>(9, "HO", 60.0f, 1), 11),
        Numbered(std::make_shared<AllHoUnderTimeTrophy>(10, "ALLHO", 1e-3f, 3), 12),
    };
}

std::string Write(Trophies& trophies)
{
    std::ostringstream out;
    {
        // The archive writes its closing tag in its destructor, so it has to be gone before the
        // text is taken from the stream.
        boost::archive::xml_oarchive archive(out);
        archive << boost::serialization::make_nvp("trophies", trophies);
    }
    return out.str();
}

Trophies Read(const std::string& text)
{
    Trophies trophies;
    std::istringstream in(text);
    boost::archive::xml_iarchive archive(in);
    // The XML archive checks element names, so this one must be the name used in Write. Malformed
    // text makes it throw, which fails the test.
    archive >> boost::serialization::make_nvp("trophies", trophies);
    return trophies;
}

// The opening element names below each saved object that carries a class
// name, keyed by that name (the shared pointer's own elements left out).
std::map<std::string, std::vector<std::string>> ElementsByClass(const std::string& xml)
{
    std::map<std::string, std::vector<std::string>> byClass;
    // A letter or underscore must follow the bracket, so closing tags, the XML declaration and the
    // doctype do not match.
    const std::regex tag(R"(<([A-Za-z_][A-Za-z0-9_]*)([^>]*)>)");
    // The backslash before the last quote is needed: a closing parenthesis directly followed by a
    // quote would end the raw string there. To the regex it is still a plain quote.
    const std::regex classNameAttribute(R"(class_name="([^"]*)\")");
    // The list being filled, or null while outside an object with a class name. Entries of a
    // std::map stay where they are when others are added, so the pointer stays good.
    std::vector<std::string>* current = nullptr;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const std::string attributes = (*it)[2];
        std::smatch className;
        // The element carrying the class name selects the list but is not recorded itself. A new
        // item closes the list, so whatever comes before the next class name is dropped.
        if (std::regex_search(attributes, className, classNameAttribute))
            current = &byClass[className[1]];
        else if (name == "item")
            current = nullptr;
        else if (current != nullptr)
            current->push_back(name);
    }
    return byClass;
}

class TrophyArchiveTest : public ::testing::Test {
protected:
    TrophyArchiveTest()
    {
        resources.ParseResourcesText("<ResourceManifest><Resources id=\"Trophies\">"
                                     "<Image id=\"IMAGE_TROP_ARCH1\" path=\"arch1\"/>"
                                     "</Resources></ResourceManifest>",
                                     "trophy icons");
        // The fixture never deletes the image after handing it to the resources; it keeps the
        // pointer only to compare with GetIcon.
        icon = new Lume::MemoryImage();
        icon->Create(8, 8);
        resources.ReplaceImage("IMAGE_TROP_ARCH1", icon);
        Lume::SetReferenceResources(&resources);
    }
    // The destructor body runs before the members go, so the global reference is cleared while the
    // resources still exist.
    ~TrophyArchiveTest() override { Lume::SetReferenceResources(nullptr); }

    Lume::ResourceManager resources;
    Lume::MemoryImage* icon = nullptr;
};

TEST_F(TrophyArchiveTest, EachClassIsWrittenUnderItsNameWithItsBasesNested)
{
    Trophies trophies = AllKinds();
    const std::string xml = Write(trophies);
    // The names every trophy shares, in the order they open in the XML. "Trophy" stands twice
    // because two elements of that name follow each other.
    const std::vector<std::string> base = {"Trophy",    "Trophy", "sDesc", "sName",   "bFinished",
                                           "bFailed",   "iPoints", "iID",  "sIcoName"};
    // Puts together one expected list: the direct base's element, the nine shared names, then the
    // fields of the classes above. An ArchTrophy has 1 + 9 + 2 = 12 names.
    const auto with = [&](const char* kind, std::vector<std::string> own) {
        std::vector<std::string> names = {kind};
        names.insert(names.end(), base.begin(), base.end());
        names.insert(names.end(), own.begin(), own.end());
        return names;
    };
    const std::vector<std::string> progress = {"iTotal", "iRequired"};
    const std::vector<std::string> sum = {"iTotal", "iRequired", "fTotal", "fRequired"};
    const std::vector<std::string> each = {"iTotal", "iRequired", "fRequired"};
    // Takes its lists by value, so progress, sum and each stay unchanged for the next row.
    const auto plus = [](std::vector<std::string> first, std::vector<std::string> more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const std::map<std::string, std::vector<std::string>> expected = {
        {"ArchTrophy", with("ProgressTrophy", progress)},
        {"MayaTrophy", with("ProgressTrophy", progress)},
        {"TracesTrophy", with("ProgressTrophy", progress)},
        {"SlidersTrophy", with("ProgressTrophy", progress)},
        {"FishTrophy", with("ProgressTrophy", plus(progress, {"m_occurs", "m_stageFailed"}))},
        {"NoMistakeTrophy", with("ProgressTrophy", plus(progress, {"sMinigame"}))},
        {"AAFATrophy", with("ProgressTrophy", plus(progress, {"sMinigame"}))},
        {"SpeedTrophy", with("TimeSumTrophy", sum)},
        {"AMUTTrophy", with("TimeSumTrophy", plus(sum, {"sMinigame"}))},
        {"EMUTTrophy", with("TimeEachTrophy", plus(each, {"sMinigame", "m_occurs"}))},
        {"ELUTTrophy", with("TimeEachTrophy", plus(each, {"sMinigame", "m_occurs"}))},
        {"HoUnderTimeTrophy", with("TimeEachTrophy", each)},
        {"AllHoUnderTimeTrophy", with("TimeEachTrophy", each)},
    };
    // Comparing whole maps also catches a class that is missing, a class too many, or fields in
    // another order.
    EXPECT_EQ(ElementsByClass(xml), expected) << xml;
}

TEST_F(TrophyArchiveTest, EveryClassAndFieldReadsBackAndTheIconIsFoundAgain)
{
    Trophies trophies = AllKinds();
    EXPECT_EQ(static_cast<TrophyBase&>(*trophies[0]).GetIcon(), nullptr);
    const std::string xml = Write(trophies);
    // Saving has a side effect: it looks the icon up by its name. Trophy 1 names an image the
    // resources do not have, so its icon stays null.
    EXPECT_EQ(static_cast<TrophyBase&>(*trophies[0]).GetIcon(), icon);
    EXPECT_EQ(static_cast<TrophyBase&>(*trophies[1]).GetIcon(), nullptr);

    Trophies back = Read(xml);
    ASSERT_EQ(back.size(), trophies.size());
    for (std::size_t index = 0; index < back.size(); ++index) {
        ASSERT_NE(back[index], nullptr);
        // Through the dereferenced pointer typeid gives the class of the object itself, so a
        // trophy read back as one of its bases would fail.
        EXPECT_EQ(typeid(*back[index]), typeid(*trophies[index])) << index;
        // The XML holds only the icon's name, so the pointer must have been found again while
        // reading.
        EXPECT_EQ(static_cast<TrophyBase&>(*back[index]).GetIcon(), index == 0 ? icon : nullptr) << index;
    }
    // Compared exactly on purpose: a value that is merely close means digits were lost in the
    // text.
    EXPECT_EQ(static_cast<EMUTTrophy&>(*back[9]).fRequired, FLT_MAX);
    EXPECT_EQ(static_cast<SpeedTrophy&>(*back[7]).fTotal, 0.1f);
    const auto& fish = static_cast<FishTrophy&>(*back[4]);
    EXPECT_TRUE(fish.m_stageFailed);
    EXPECT_EQ(fish.m_occurs, 16);
    EXPECT_EQ(fish.iTotal, 3);
    // Position 4 has id 4, and 4 % 3 is 1, which Numbered marks as finished.
    EXPECT_TRUE(fish.bFinished);
    // Every field is written, so the same text again means every value came back.
    EXPECT_EQ(Write(back), xml);
}

} // namespace
