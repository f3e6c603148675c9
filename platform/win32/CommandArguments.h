// Splitting a Windows command line, kept apart from the window code so
// that it can be tested on any platform.
#pragma once

#include <string>

namespace Win32 {

// The text after the program's path (quoted or not), less the blanks that
// separate it from the path.
std::string ArgumentsAfterProgramPath(const std::string& CommandLine);

}  // namespace Win32
