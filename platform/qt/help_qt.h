// The help viewer's pages opened in the user's browser by Qt's desktop services.
#pragma once
#include <string>

// The host's openManual (platform/window/host.h).
bool OpenManualInBrowser(const std::string& manual, const std::string& section);
