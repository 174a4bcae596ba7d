// The descriptor language on a file (single bytes or UTF-16 with a byte-order
// mark): every command's parameters go through the conversions a game's
// descriptor reader uses, and "Define" defines names as such a reader does.
#include "FuzzSupport.h"
#include "resources/DataElement.h"
#include "resources/DescParser.h"

using namespace Lume;

namespace {

class FuzzDescParser : public DescParser {
public:
    bool HandleCommand(const ListDataElement& command) override
    {
        if (command.mElements.empty())
            return Error("empty command");
        const DataElement& head = *command.mElements[0];
        if (!head.mIsList && static_cast<const SingleDataElement&>(head).mValue == L"Define") {
            if (command.mElements.size() != 3 || command.mElements[1]->mIsList)
                return Error("Define takes a name and a value");
            return Define(static_cast<const SingleDataElement&>(*command.mElements[1]).mValue, *command.mElements[2]);
        }
        for (size_t i = 1; i < command.mElements.size(); ++i) {
            const DataElement& parameter = *command.mElements[i];
            std::wstring text;
            int number = 0;
            ListDataElement list;
            std::vector<std::wstring> strings;
            std::vector<int> numbers;
            std::vector<double> decimals;
            // Each conversion may refuse; none may fail in any other way.
            DataToString(parameter, text);
            DataToInt(parameter, number);
            DataToList(parameter, list);
            DataToStringVector(parameter, strings);
            DataToIntVector(parameter, numbers);
            DataToDoubleVector(parameter, decimals);
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    const std::string path = Fuzz::WriteInput(data, size, "input.txt");
    FuzzDescParser parser;
    parser.LoadDescriptor(path);
    (void)parser.GetErrorText();
    return 0;
}
