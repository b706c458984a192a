#include <direct.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/faults.h"
#include "platform/file_system.h"

namespace platform {

// Names go to the C run time as they are: it takes backslashes, slashes and drive letters.

FILE* open_file(const char* name, const char* mode) {
  if (fault_due(io_call::open)) return nullptr;
  FILE* f = std::fopen(name, mode);
  if (f == nullptr) return nullptr;
  // The run time refuses a directory by itself; asking again keeps that true whatever it is.
  // Only a regular file is read: a device such as NUL or CON is refused.
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) == 0 &&
      ((st.st_mode & _S_IFDIR) != 0 || (mode[0] == 'r' && (st.st_mode & _S_IFREG) == 0))) {
    errno = (st.st_mode & _S_IFDIR) != 0 ? EISDIR : EINVAL;
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool file_size(const char* name, int64_t& size) {
  struct _stat64 st;
  if (_stat64(name, &st) != 0) return false;
  size = static_cast<int64_t>(st.st_size);
  return true;
}

int remove_file(const char* name) { return std::remove(name); }

int rename_file(const char* from, const char* to) {
  // The run time's rename refuses an existing target; the caller means to replace it.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

bool current_directory(char* buffer, int32_t size) { return _getcwd(buffer, size) != nullptr; }

}  // namespace platform
