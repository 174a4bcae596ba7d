#include "minigames/HiddenMatching.h"

#include "minigames/LevelFileReader.h"
#include "resources/XMLParser.h"

namespace {

// A side from the file. A board grows with the product of its sides, so a
// side past kMaxSide is refused before anything is stored or allocated.
int HiddenMatchingSide(const Lume::XMLElement& element, const char* name)
{
    const int side = LevelInt(RequireAttr(element, name));
    if (side < 0 || side > HiddenMatchingElements::kMaxSide)
        ThrowParseError("%s %d outside 0..%d", name, side, HiddenMatchingElements::kMaxSide);
    return side;
}

} // namespace

std::array<HiddenMatchingElements::LevelSize, HiddenMatchingElements::kLevelCount>&
HiddenMatchingElements::Levels()
{
    static std::array<LevelSize, kLevelCount> levels;
    return levels;
}

bool& HiddenMatchingElements::LevelsRead()
{
    static bool read = false;
    return read;
}

bool HiddenMatchingElements::LoadLevels()
{
    return LoadLevelsFrom(kLevelsFile);
}

bool HiddenMatchingElements::LoadLevelsFrom(const std::string& path)
{
    if (LevelsRead())
        return false;
    return ReadLevelFile(path, kTypeName,
                         [](Lume::XMLParser& parser, const Lume::XMLElement&) { ReadLevelSection(parser); });
}

void HiddenMatchingElements::ReadLevelSection(Lume::XMLParser& parser)
{
    Lume::XMLElement element;
    while (!parser.HasFailed() && parser.NextElement(element)) {
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value != L"Level")
            ThrowUnexpectedSection(element);
        const int nr = LevelInt(RequireAttr(element, "nr"));
        if (nr < 1 || nr > kLevelCount)
            continue;
        LevelSize& level = Levels()[std::size_t(nr - 1)];
        // The rows are stored before the columns are read: a level without
        // "col" keeps its new rows and its old columns.
        level.miRows = HiddenMatchingSide(element, "row");
        level.miCols = HiddenMatchingSide(element, "col");
    }
    // The end of the file or a syntax error: either way the file counts as read.
    LevelsRead() = true;
}
