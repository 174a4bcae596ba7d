// The HTTP response reader, given the input as the bytes of a response arriving
// in pieces. The first byte sets the piece size, so lines and chunk sizes get
// cut at every place a network can cut them; the peer closes at the end.
#include "FuzzSupport.h"
#include "app/HTTPTransfer.h"

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    HTTPResponseReader reader;
    bool open = true;
    for (size_t at = 1; at < size && open; at += piece)
        open = reader.Receive(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    if (open)
        reader.PeerClosed();
    if (reader.Body().size() > HTTPTransfer::MaxBodyBytes || reader.Body().size() > size)
        __builtin_trap();
    return 0;
}
