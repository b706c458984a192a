#include "platform/file_system.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/faults.h"

namespace platform {

// Names go to the C run time as they are: it takes backslashes, slashes and drive letters.

FILE* open_file(const char* name, const char* mode) {
  if (fault_due(io_call::open)) return nullptr;
  FILE* f = std::fopen(name, mode);
  if (f == nullptr) return nullptr;
  // The run time refuses a directory by itself; asking again keeps that true whatever it is.
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFDIR) != 0) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

FILE* open_file_to_rewrite(const char* name) {
  if (fault_due(io_call::open)) return nullptr;
  // What fopen's "w+b" asks of the run time, less _O_TRUNC.
  int fd = -1;
  if (_sopen_s(&fd, name, _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
    return nullptr;
  struct _stat64 st;
  if (_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFDIR) != 0) {
    _close(fd);
    errno = EISDIR;
    return nullptr;
  }
  FILE* f = _fdopen(fd, "r+b");
  if (f == nullptr) _close(fd);
  return f;
}

int end_file_here(FILE* stream) {
  if (fault_due(io_call::cut)) return -1;
  if (std::fflush(stream) != 0) return -1;
  int fd = _fileno(stream);
  __int64 end = _lseeki64(fd, 0, SEEK_CUR);
  struct _stat64 st;
  if (end < 0 || _fstat64(fd, &st) != 0) return -1;
  if ((st.st_mode & _S_IFREG) == 0 || st.st_size <= end) return 0;
  return _chsize_s(fd, end) == 0 ? 0 : -1;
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

bool is_directory(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The volume and index that name one file, whatever path leads to it.
bool file_identity(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

bool same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!file_identity(a, ia) || !file_identity(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool current_directory(char* buffer, int32_t size) { return _getcwd(buffer, size) != nullptr; }

}  // namespace platform
