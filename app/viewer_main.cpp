#include <cstdio>
#include <string>

#include "platform/qt/qt_host.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "velmorin: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    StartQtHost();
    std::string file = argc > 1 ? argv[1] : "";
    if (!StartViewer(file)) return 0;
    return RunMessageLoop();
}
