#include "platform/base/install_paths.h"

#include <filesystem>

// VELMORIN_BIN_TO_DOC, set by the build: the documentation directory as seen
// from the programs' directory ("../share/doc/velmorin").

std::string InstalledManualPath(const std::string& programDirectory)
{
    std::filesystem::path bin(programDirectory);
    return (bin / VELMORIN_BIN_TO_DOC / "manual.html").lexically_normal().string();
}
