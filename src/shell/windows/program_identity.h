// SPDX-License-Identifier: MIT
#pragma once

// The program's name, version and maker as every window shows them. The
// numbers come from the build (the CMake project version), so the splash, the
// About window and the application object can never disagree.

#include <QString>

namespace quenmarsh::shell {

// Who made the program, for the splash, the About window and the help page.
inline constexpr const char* kMakerName = "The Quenmarsh project";
inline constexpr const char* kCopyrightLine = "Copyright \u00a9 the Quenmarsh project";
inline constexpr const char* kCopyrightNotice = "\u00a9 the Quenmarsh project"; // fits the splash
inline constexpr const char* kAuthorLine = "Written by the Quenmarsh project";
inline constexpr const char* kWebAddress = "https://git.example.org/quenmarsh";

// "2.0.0": major, minor and revision in plain decimal joined by dots.
QString AppVersion();

// Gives the application object the program's title and version; call once
// after the QApplication exists.
void applyProgramIdentity();

} // namespace quenmarsh::shell
