// The test minigame's level file (root "TestLevelDefinition") holds "Cell"
// sections with a row and a column. One reader of those sections for the
// reader's own tests and for the test minigame.
#pragma once

#include "minigames/LevelFileReader.h"
#include "resources/XMLParser.h"

#include <functional>
#include <utility>
#include <vector>

namespace Lume::Testing {

// Reads the "Cell" sections from the open parser into cells, up to the end of
// the enclosing element. check sees each cell before it is kept and throws to
// refuse it; any other section is refused as unexpected.
inline void ReadTestLevelCells(XMLParser& parser, std::vector<std::pair<int, int>>& cells,
                               const std::function<void(int row, int col)>& check = {})
{
    XMLElement element;
    while (!parser.HasFailed() && parser.NextElement(element)) {
        if (element.type == XMLElement::TYPE_END) {
            if (element.value != L"Cell")
                return;
            continue;
        }
        if (element.type != XMLElement::TYPE_START)
            continue;
        if (element.value != L"Cell")
            ThrowUnexpectedSection(element);
        const int row = LevelInt(RequireAttr(element, "row"));
        const int col = LevelInt(RequireAttr(element, "col"));
        if (check)
            check(row, col);
        cells.emplace_back(row, col);
    }
}

} // namespace Lume::Testing
