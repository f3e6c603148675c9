// The compiler's default terminate handler writes the demangled type of an
// uncaught exception to the console, which a GUI saver does not have; its
// demangler alone is some 40 KB of the executable. The saver throws nothing
// itself, so a plain abort does the same job without it.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
