// The game executable.
#include "app/CommandLine.h"
#include "app/main/SquareApp.h"

#include <memory>

int main(int argc, char** argv)
{
    auto app = std::make_unique<Lume::SquareApp>();
    app->msCommandLine = Lume::BuildCommandLine(argc, argv);
    app->Init();
    app->Start();
    app.reset();
    return 0;
}
