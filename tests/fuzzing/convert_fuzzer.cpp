// One whole conversion of a fuzzed data file in a private temporary folder. The first byte picks
// the run's switches, its wavelength and whether the input already carries the output's name
// (the in-place road); the rest is the file. Raised errors are expected; anything else, and any
// output that is missing, stray or short of lines, is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "app/convert_file.h"
#include "core/char_set.h"
#include "core/except_3.h"
#include "core/sstring.h"
#include "core/str_range.h"
#include "input/file_reader.h"

namespace fs = std::filesystem;

namespace {

struct fuzz_folder {
  fs::path path;
  fuzz_folder() {
    std::random_device random;
    path = fs::temp_directory_path() / ("ravelmap-fuzz-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~fuzz_folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  void clear() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) fs::remove_all(entry);
  }
};

void require(bool fact) {
  if (!fact) __builtin_trap();
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The tokens of the data file as the conversion's reader loads it (NUL, carriage return and a
// leading byte-order mark turned white, comments blanked out), counted with the reader's own
// white space and token ends, so that the count follows the reader wherever it goes.
// -1 when loading refuses the file.
int64_t tokens_after_loading(const fs::path& path, const conversion& run) {
  const std::string name = path.string();
  std::unique_ptr<file_reader> reader;
  try {
    reader.reset(new file_reader(str_range(name.c_str()), run.reader_bits()));
  } catch (except_3* e) {
    delete e;
    return -1;
  }
  int64_t count = 0;
  for (const char* p = skip_white_text(reader->text); *p != 0; p = skip_white_text(p)) {
    ++count;
    p = find_token_end(p);
  }
  return count;
}

const double wavelengths[] = {1.5406, 0.7093, 0.0, -1.0, 12.0, 1e-300, 1e300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_folder folder;
  if (size == 0) return 0;
  const uint8_t switches = data[0];
  const char* name = (switches & 4) != 0 ? "input.xy" : "input.dat";
  {
    std::ofstream file(folder.path / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const double wavelength =
      wavelengths[(switches >> 3) % (sizeof wavelengths / sizeof *wavelengths)];
  conversion run;
  run.wavelength = wavelength;
  run.correct = (switches & 1) != 0;
  run.remove_old_ext = (switches & 2) != 0;
  // Counted first, with the conversion's own reader bits: the in-place road replaces the input.
  const int64_t tokens = tokens_after_loading(folder.path / name, run);
  sstring dir((folder.path.string() + "/").c_str());
  bool raised = false;
  try {
    convert_file(dir, name, run);
  } catch (except_3* e) {
    delete e;
    raised = true;
  }
  // A file that loading refuses is refused. A raised error loses nothing and leaves nothing
  // behind; a finished run leaves exactly its output, with one line for each pair of values
  // that the loaded input holds.
  require(tokens >= 0 || raised);
  const std::string input_bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string output_name =
      (switches & 2) != 0 ? std::string("input.xy") : std::string(name) + ".xy";
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path)) {
    (void)entry;
    ++files;
  }
  if (raised) {
    require(files == 1 && read_file(folder.path / name) == input_bytes);
  } else {
    require(files == (output_name == name ? 1 : 2));
    const std::string written = read_file(folder.path / output_name);
    const int64_t lines = std::count(written.begin(), written.end(), '\n');
    require(lines == (tokens + 1) / 2);
    require(written.empty() || written.back() == '\n');
  }
  folder.clear();
  return 0;
}
