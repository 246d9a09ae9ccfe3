/*
 * Makes a unique, empty file in the temporary directory: mkstemps replaces the six X's, keeps the
 * 4-character ".tmp" suffix and creates the file, which is closed at once so that only its path is
 * returned.
 */
#include "platform/base/temp_file.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

std::string TempDirectory()
{
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

std::string CreateTempFile(const std::string& prefix)
{
    std::string path = TempDirectory();
    if (path.back() != '/') path += '/';
    path += prefix + "XXXXXX.tmp";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) return "";
    close(fd);
    return name.data();
}
