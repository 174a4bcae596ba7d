// The XML reader on a file: encoding found from the byte-order mark, or forced
// to each encoding the reader knows. The first input byte picks which, and
// whether attribute names are lowered and start tags skipped to their end.
#include "FuzzSupport.h"
#include "resources/XMLParser.h"

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const std::string path = Fuzz::WriteInput(data + 1, size - 1, "input.xml");

    XMLParser parser;
    // 0 reads the mark; 1 to 5 force single bytes, UTF-8, UTF-16 by mark, UTF-16 LE and BE.
    const int encoding = (mode & 7) % 6;
    if (encoding > 0)
        parser.SetEncoding(encoding - 1);
    if (!parser.OpenFile(path, (mode & 0x08) != 0))
        return 0;
    const bool skipStartTags = (mode & 0x10) != 0;
    XMLElement element;
    // An empty-element tag gives two elements from three bytes; more than this
    // means the reader hands out elements without reading anything.
    const size_t elementLimit = 2 * size + 16;
    size_t count = 0;
    while (parser.NextElement(element)) {
        if (++count > elementLimit)
            __builtin_trap();
        if (skipStartTags && element.type == XMLElement::TYPE_START && !parser.SkipToEndTag(element))
            break;
    }
    (void)parser.GetErrorText();
    return 0;
}
