#include "app/convert_list.h"

#include <cctype>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>

#include "app/convert_file.h"
#include "core/except_3.h"
#include "core/ordered_work.h"
#include "core/paths.h"
#include "core/thread_count.h"
#include "platform/file_system.h"

namespace {

// Files up to this size are read and formatted ahead whole, by one worker each; a larger one
// gets every thread to itself when its turn comes.
constexpr int64_t read_ahead_bytes = 4 * piece_bytes;

// A name reduced to what two spellings of one file surely share: the part after the last
// separator, case ignored. Equal keys may be one file; different keys never are, within
// one folder or across the pattern's folder and the output folder.
std::string name_key(const sstring& path) {
  int32_t start = path.size() == 0 ? 0 : name_start(path);
  std::string key;
  for (int32_t i = start; i < path.size(); ++i)
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(path.data[i])));
  return key;
}

// Files whose input may be what an earlier file writes (its output, or the file a link of that
// name points to): they are read only after that earlier file is written.
void find_dependent(const sstring& dir, const dyn_array<sstring>& names, const run_values& run,
                    dyn_array<bool>& dependent) {
  std::unordered_set<std::string> written;
  for (int32_t i = 0; i < names.count; ++i) {
    sstring input(dir);
    input.append(names[i].range());
    dependent[i] = written.count(name_key(input)) != 0;
    sstring output;
    output_name(input, run, output);
    written.insert(name_key(output));
    // An in-place output through a symbolic link replaces the file the link points to.
    char target[4096];
    if (platform::link_target(output.data, target, sizeof target))
      written.insert(name_key(sstring(target)));
  }
}

// One file in the window: prepared ahead, or left for the writing thread.
struct slot {
  prepared_file f;
  bool loaded = false;  // read and formatted ahead
  except_3* error = nullptr;
  bool other_error = false;
  ~slot() { delete error; }
};

}  // namespace

void convert_files(const sstring& dir, const dyn_array<sstring>& names, const run_values& run,
                   int32_t threads) {
  if (threads <= 1) {
    for (int32_t i = 0; i < names.count; ++i) convert_file(dir, names[i], run, 1);
    return;
  }
  named_team_sizes sizes;
  dyn_array<bool> dependent(names.count);
  find_dependent(dir, names, run, dependent);
  const int32_t window = 4 * threads;
  int32_t start = 0;
  while (start < names.count) {
    std::unique_ptr<std::unique_ptr<slot>[]> slots(new std::unique_ptr<slot>[window]);
    except_3* error = nullptr;
    bool other_error = false;
    int32_t paused = -1;  // a file that needs every thread, or a dependent one too large
    ordered_work(
        names.count - start, threads, window,
        [&](int32_t k) {
          int32_t i = start + k;
          slots[k % window].reset(new (std::nothrow) slot);
          slot* s = slots[k % window].get();
          if (s == nullptr || dependent[i]) return;
          try {
            if (!load_input(dir, names[i], run, s->f, read_ahead_bytes)) return;
            check_input(run, 1, s->f);
            make_lines(run, s->f);
            s->loaded = true;
          } catch (except_3* e) {
            s->error = e;
          } catch (...) {
            s->other_error = true;
          }
        },
        [&](int32_t k) {
          int32_t i = start + k;
          std::unique_ptr<slot> s = std::move(slots[k % window]);
          if (s == nullptr || s->other_error) {
            other_error = true;
            return false;
          }
          if (s->error != nullptr) {
            std::swap(error, s->error);
            return false;
          }
          try {
            if (!s->loaded) {
              // Read only now, after every earlier file is written.
              if (!load_input(dir, names[i], run, s->f, read_ahead_bytes)) {
                paused = i;
                return false;
              }
              check_input(run, 1, s->f);
            }
            write_output(run, 1, s->f);
            return true;
          } catch (except_3* e) {
            error = e;
          } catch (...) {
            other_error = true;
          }
          return false;
        });
    if (error != nullptr) throw error;
    if (other_error) throw std::bad_alloc();
    if (paused < 0) return;
    convert_file(dir, names[paused], run, threads);
    start = paused + 1;
  }
}
