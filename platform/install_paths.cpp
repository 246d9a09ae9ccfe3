#include "platform/install_paths.h"

#include <filesystem>

#include "platform/process.h"

// VELMORIN_BIN_TO_DOC, set by the build: the documentation directory as seen
// from the programs' directory ("../share/doc/velmorin").

std::string InstalledManualPath()
{
    std::string executable = ExecutablePath();
    if (executable.empty()) return {};
    std::filesystem::path bin = std::filesystem::path(executable).parent_path();
    return (bin / VELMORIN_BIN_TO_DOC / "manual.html").lexically_normal().string();
}
