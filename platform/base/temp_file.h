// The temporary-file service: a new, empty, uniquely named file in the
// user's temporary directory ($TMPDIR, else /tmp).
#pragma once
#include <string>

// $TMPDIR, else /tmp.
std::string TempDirectory();
// Its full path, or "" when no file could be made.
std::string CreateTempFile(const std::string& prefix);
