// TrapMiniGame: a stage file read into the board, the fire statues and the
// stored solution moves.
#include "minigames/LevelFileReader.h"
#include "minigames/Trap.h"

#include "resources/XMLParser.h"

#include <string_view>

namespace {

// Ties an element name to the kind its square receives. ReadSections compares names exactly, so
// case counts, and a name missing from the table is handed to ThrowUnexpectedSection. Hint is not
// listed because it is handled before the table is searched.
struct TrapCellSection {
    const wchar_t* name;
    int kind;
};

constexpr TrapCellSection kTrapCellSections[] = {
    {L"Character", eSquareCharacter},
    {L"FigureFire", eSquareFigureFire},
    {L"Obstacle", eSquareObstacle},
    {L"FigureSmall", eSquareFigureSmall},
    {L"FigureWithRock", eSquareFigureWithRock},
    {L"Crystals", eSquareCrystals},
};

// Gives a pointer into the element's own attributes, or null when the attribute is absent.
// ReadSections refills one element for the whole file, so the pointer must not be kept past the
// current element.
const std::wstring* TrapAttr(const Lume::XMLElement& element, const wchar_t* name)
{
    const auto found = element.attributes.find(name);
    return found != element.attributes.end() ? &found->second : nullptr;
}

// The pieces between runs of the separator.
std::vector<std::wstring> TrapSplit(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start < text.size()) {
        // With no separator left, find gives npos and the minimum turns that into the end of the
        // text, which also ends the loop. "1,,2" split at commas gives "1" and "2": the empty
        // piece has end equal to start and is skipped.
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A 1-based board coordinate as read, refused outside 1 .. N.
int TrapCoordinate(const char* name, const std::wstring& text, int dimension)
{
    const int value = LevelInt(text);
    if (value < 1 || value > dimension)
        ThrowParseError("%s %d outside 1..%d", name, value, dimension);
    // Still 1-based, so that the error above shows the number as the file has it; ReadSquare takes
    // off the 1.
    return value;
}

// Expects a place that ParsePlace has already made 0-based, and adds the 1 back for the message.
// With a side of 8, "9,1" arrives as 8,0 and is refused because 8 is above 7.
void TrapCheckPlace(const char* name, const Lume::LumeVector2& place, int dimension)
{
    for (const float coordinate : {place.x, place.y})
        if (coordinate < 0.0f || coordinate > float(dimension - 1))
            ThrowParseError("%s place %d,%d outside 1..%d", name, int(place.x) + 1, int(place.y) + 1,
                            dimension);
}

} // namespace

std::string TrapMiniGame::StageFilePath() const
{
    return "properties\\MinigameInstances\\Trap\\TrapMinigameLevel_" + msLevel + "_Stage_" +
           std::to_string(miStage) + ".xml";
}

bool TrapMiniGame::ReadStageFile(const std::string& path)
{
    return ReadLevelFile(path, "TrapLevelDefinition",
                         [this](Lume::XMLParser& parser, const Lume::XMLElement& root) {
                             const int dimension = LevelInt(RequireAttr(root, "dimention"));
                             const int stagesLeft = LevelInt(RequireAttr(root, "stages_left"));
                             if (dimension < 1 || dimension > kMaxDimension)
                                 ThrowParseError("dimention %d outside 1..%d", dimension, kMaxDimension);
                             // Both root attributes are read and the dimension is checked before
                             // the first member changes, so a bad root leaves the present board
                             // alone. CreateBoard has to run before ReadSections, which needs
                             // miDimension for its range checks and the cells to place squares in.
                             miStagesLeft = stagesLeft;
                             CreateBoard(dimension);
                             ReadSections(parser);
                         });
}

void TrapMiniGame::CreateBoard(int dimension)
{
    miDimension = dimension;
    // The outer index is the column and the inner one the row. Each cell gets a Square of its own,
    // so a cell the file does not mention holds a default square and not null.
    mvBoard.assign(size_t(dimension), Column());
    for (Column& column : mvBoard) {
        column.reserve(size_t(dimension));
        for (int row = 0; row < dimension; ++row)
            column.push_back(std::make_shared<Square>());
    }
}

void TrapMiniGame::ReadSections(Lume::XMLParser& parser)
{
    // Counts the open elements below the root: an accepted start adds one, an end takes one off.
    miReadDepth = 0;
    Lume::XMLElement element;
    while (!parser.HasFailed() && parser.NextElement(element)) {
        if (element.type == Lume::XMLElement::TYPE_END) {
            --miReadDepth;
            continue;
        }
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value == L"Hint") {
            // The depth is tested before this Hint is counted. An outer Hint at depth 0 is a main
            // move, and a Hint inside it sees depth 1 and becomes an alternative. A Hint inside a
            // cell element counts as nested too.
            ReadHintMove(element, std::make_shared<TrapGameHint>(), miReadDepth > 0);
            ++miReadDepth;
            continue;
        }
        const TrapCellSection* section = nullptr;
        for (const TrapCellSection& candidate : kTrapCellSections)
            if (element.value == candidate.name)
                section = &candidate;
        if (section == nullptr)
            ThrowUnexpectedSection(element);
        const auto square = std::make_shared<Square>();
        square->miKind = section->kind;
        ReadSquare(element, *square);
        // When two sections name the same cell, the later square takes the place of the earlier
        // one on the board.
        PlaceSquare(square);
        ++miReadDepth;
    }
}

void TrapMiniGame::ReadSquare(const Lume::XMLElement& element, Square& square)
{
    square.miRow = TrapCoordinate("row", RequireAttr(element, "row"), miDimension) - 1;
    square.miCol = TrapCoordinate("col", RequireAttr(element, "col"), miDimension) - 1;
    if (const std::wstring* distance = TrapAttr(element, L"distance")) {
        // A partner further than the board's side would lie off the board.
        square.miDistance = LevelInt(*distance);
        // The sign is allowed to be negative and zero passes: a side of 8 accepts -7 to 7.
        if (square.miDistance < 1 - miDimension || square.miDistance > miDimension - 1)
            ThrowParseError("distance %d outside %d..%d", square.miDistance, 1 - miDimension,
                            miDimension - 1);
    }
    // Only the exact text "true" sets the flag; "True" or "1" clears it. Without the attribute the
    // square keeps its default.
    if (const std::wstring* vertical = TrapAttr(element, L"vertical"))
        square.mbVertical = *vertical == L"true";
    if (const std::wstring* dir = TrapAttr(element, L"dir")) {
        int facing = -1;
        if (*dir == L"g")
            facing = eTrapUp;
        else if (*dir == L"d")
            facing = eTrapDown;
        else if (*dir == L"l")
            facing = eTrapLeft;
        else if (*dir == L"p")
            facing = eTrapRight;
        else
            ThrowParseError("dir '%s' is none of g, d, l, p", LevelText(*dir).c_str());
        // The dir attribute alone decides that a fire figure is made, whatever the section's kind.
        // The figure copies the square's position, so row and col must have been read by now, and
        // its range and length start at the full side of the board.
        const auto figure = std::make_shared<FireFigure>();
        figure->mpGame = this;
        figure->miDir = facing;
        figure->miRange = miDimension;
        figure->miLength = miDimension;
        figure->miX = square.miCol;
        figure->miY = square.miRow;
        mvFireFigures.push_back(figure);
    }
    square.mbNotMovable = false;
    square.mbDestroyed = false;
    square.mbBlockFire = false;
    // For not_movable and destroyed the presence of the attribute counts and its text is not read,
    // so even "false" sets the flag.
    if (TrapAttr(element, L"not_movable") != nullptr)
        square.mbNotMovable = true;
    if (TrapAttr(element, L"destroyed") != nullptr)
        square.mbDestroyed = true;
    if (const std::wstring* blockFire = TrapAttr(element, L"block_fire")) {
        Lume::LumeVector2 place;
        // The attribute has two forms. "3,4" stores the place 2,3, while text that does not split
        // into two parts, such as "true", sets the flag on the square.
        if (ParsePlace(*blockFire, place)) {
            TrapCheckPlace("block_fire", place, miDimension);
            square.mvBlockFirePlaces.push_back(place);
        } else {
            square.mbBlockFire = true;
        }
    }
    if (const std::wstring* banned = TrapAttr(element, L"banned_places")) {
        // "1,2;3,4" stores the places 0,1 and 2,3. A piece without exactly two parts is passed
        // over, but a place off the board is an error.
        for (const std::wstring& piece : TrapSplit(*banned, L';')) {
            Lume::LumeVector2 place;
            if (ParsePlace(piece, place)) {
                TrapCheckPlace("banned_places", place, miDimension);
                square.mvBannedPlaces.push_back(place);
            }
        }
    }
}

void TrapMiniGame::ReadHintMove(const Lume::XMLElement& element, const std::shared_ptr<TrapGameHint>& move,
                                bool alternative)
{
    if (const std::wstring* number = TrapAttr(element, L"number"))
        move->miNumber = LevelInt(*number);
    // Moves become 0-based like the cells but stay floats, so 2.5 in the file is kept as 1.5.
    move->mfSx = LevelFloat(RequireAttr(element, "sx")) - 1.0f;
    move->mfSy = LevelFloat(RequireAttr(element, "sy")) - 1.0f;
    move->mfDx = LevelFloat(RequireAttr(element, "dx")) - 1.0f;
    move->mfDy = LevelFloat(RequireAttr(element, "dy")) - 1.0f;
    if (const std::wstring* over = TrapAttr(element, L"over"))
        move->mbOver = *over == L"true";
    move->mbDone = false;
    if (!alternative) {
        mvHintMoves.push_back(move);
        return;
    }
    if (mvHintMoves.empty())
        ThrowParseError("a nested Hint comes before any main Hint");
    // An alternative joins the main move read last, so the order of the Hints in the file decides
    // where it belongs.
    mvHintMoves.back()->mvAlternatives.push_back(move);
}

// The first number becomes x and the second y, each less 1. The output is written only on success,
// and the test counts the parts only; reading them as numbers is left to LevelInt.
bool TrapMiniGame::ParsePlace(const std::wstring& text, Lume::LumeVector2& place)
{
    const std::vector<std::wstring> pieces = TrapSplit(text, L',');
    if (pieces.size() != 2)
        return false;
    place = Lume::LumeVector2(float(LevelInt(pieces[0]) - 1), float(LevelInt(pieces[1]) - 1));
    return true;
}

void TrapMiniGame::PlaceSquare(const std::shared_ptr<Square>& square)
{
    // ReadSquare refused cells off the board; a square placed by other code is
    // kept off the board the same way.
    if (square && IsOnBoard(square->miCol, square->miRow))
        mvBoard[size_t(square->miCol)][size_t(square->miRow)] = square;
}
