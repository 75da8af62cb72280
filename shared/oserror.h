#pragma once
// The operating system's own description of the last failed call, for error messages.

#include <string>

namespace kit {

// The description of the error in errno (C library calls, on every system).
std::string ErrnoText();

#ifdef _WIN32
// The description of the error GetLastError() reports (Windows API calls).
std::string LastErrorText();
#endif

}  // namespace kit
