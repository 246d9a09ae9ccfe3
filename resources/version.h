#pragma once

// The program's version, as --version prints it and the About box shows it.
inline constexpr const char* kVersionText = "1.17.I";
