/*
 * Finds where the program's path ends, then returns the text from the next character that is
 * neither blank nor tab, trailing blanks included.
 */
#include "platform/win32/CommandArguments.h"

namespace Win32 {

std::string ArgumentsAfterProgramPath(const std::string& CommandLine) {
  std::string::size_type PathEnd = 0;
  if (!CommandLine.empty() && CommandLine[0] == '"') {
    // A quoted path ends at its closing quote, blanks inside included.
    PathEnd = CommandLine.find('"', 1);
    // Without a closing quote the whole line counts as the path, and the result is empty.
    PathEnd = PathEnd == std::string::npos ? CommandLine.size() : PathEnd + 1;
  } else {
    PathEnd = CommandLine.find_first_of(" \t");
    if (PathEnd == std::string::npos) PathEnd = CommandLine.size();
  }
  const std::string::size_type ArgumentsStart =
      CommandLine.find_first_not_of(" \t", PathEnd);
  return ArgumentsStart == std::string::npos
             ? std::string()
             : CommandLine.substr(ArgumentsStart);
}

}  // namespace Win32
