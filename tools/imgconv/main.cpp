// imgconv: reads an image the way the game does (alpha companions included) and
// writes it as a PNG, to check images made by other programs.
#include "common/Log.h"
#include "resources/ImageLib.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: imgconv IN OUT.png\n";
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    // The decoders' own messages say why a file was refused.
    Lume::SetLogHandler([](const char* format, va_list args) {
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    });
    ImageLib::LoadJ2KCodec();
    const std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(input, true));
    ImageLib::FreeJ2KCodec();
    if (!image) {
        std::cerr << "imgconv: cannot read an image from '" << input << "'\n";
        return 1;
    }
    if (!ImageLib::WritePNGImage(output, image.get())) {
        std::cerr << "imgconv: cannot write '" << output << "'\n";
        return 1;
    }
    std::cout << image->GetWidth() << " x " << image->GetHeight() << '\n';
    return 0;
}
