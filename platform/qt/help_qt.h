// The help viewer's pages opened in the user's browser by Qt's desktop services.
#pragma once

void InstallQtHelp();
