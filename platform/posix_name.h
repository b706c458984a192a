#pragma once
// On POSIX, the name the system is given for a Windows-style name: every backslash a slash.

#include <string>

namespace platform {

std::string posix_name(const char* name);

}  // namespace platform
