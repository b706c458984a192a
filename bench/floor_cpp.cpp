// The file-system floor of a run of many files: every output made with the bytes it must hold,
// nothing converted. What is left is what any converter pays to read its inputs and create its
// outputs, and no tool can go below it.
//
// Usage: floor_cpp OUT_DIR FILE...
// Each FILE (an output made before, e.g. by the command's run) is read whole as a converter
// reads its input: its size first, then one read. Then OUT_DIR/NAME, NAME the FILE's own name,
// is created new ("wbx": the benchmark removes the outputs before each run), written with one
// write and closed. Streams are unbuffered, so that each read and write is one system call of
// the whole file. Files are shared out among OpenMP threads (OMP_NUM_THREADS), one file per
// thread at a time, as the plain C++ peer shares them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the whole file into text; false with errno set when it cannot.
bool read_file(const std::string& name, std::vector<char>& text) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = std::setvbuf(f, nullptr, _IONBF, 0) == 0 && std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  text.resize(ok ? static_cast<size_t>(size) : 0);
  ok = ok && std::fread(text.data(), 1, text.size(), f) == text.size();
  int saved = errno;
  std::fclose(f);
  errno = saved;
  return ok;
}

// Creates name new and writes bytes into it; false with errno set when it cannot.
bool write_file(const std::string& name, const std::vector<char>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wbx");
  if (f == nullptr) return false;
  bool ok = std::setvbuf(f, nullptr, _IONBF, 0) == 0 &&
            std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int saved = errno;
  bool closed = std::fclose(f) == 0;
  if (ok) return closed;
  errno = saved;
  return false;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor_cpp OUT_DIR FILE...\n");
    return 2;
  }
  std::string out_dir = argv[1];
  if (!out_dir.empty() && out_dir.back() != '/') out_dir += '/';
  const std::vector<std::string> files(argv + 2, argv + argc);
  const long count = static_cast<long>(files.size());
  int failed = 0;
#pragma omp parallel
  {
    std::vector<char> text;
#pragma omp for schedule(dynamic, 1) reduction(+ : failed)
    for (long i = 0; i < count; ++i) {
      const std::string& name = files[i];
      if (!read_file(name, text)) {
        std::fprintf(stderr, "cannot read %s: %s\n", name.c_str(), std::strerror(errno));
        ++failed;
        continue;
      }
      std::string target = out_dir + base_name(name);
      if (!write_file(target, text)) {
        std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}
