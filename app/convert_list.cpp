#include "app/convert_list.h"

#include <memory>
#include <new>
#include <string>
#include <unordered_set>

#include "app/convert_file.h"
#include "convert/output_name.h"
#include "core/except_3.h"
#include "core/ordered_work.h"
#include "core/thread_count.h"
#include "platform/file_system.h"

namespace {

// Files up to this size are read and formatted ahead whole, by one worker each; a larger one
// gets every thread to itself when its turn comes.
constexpr int64_t read_ahead_bytes = 4 * piece_bytes;

// With -auto a file's header decides whether its output has σ, and so its name: both count.
void insert_sigma_output(const sstring& input, const conversion& settings,
                         std::unordered_set<std::string>& written) {
  conversion other = settings;
  other.xye = !settings.xye;
  sstring output;
  output_name(input, other, output);
  written.insert(file_name_key(output));
}

// Files whose input may be what an earlier file writes (its output, or the file a link of that
// name points to): they are read only after that earlier file is written.
void find_dependent(const sstring& dir, const dyn_array<sstring>& names, const conversion& settings,
                    dyn_array<bool>& dependent) {
  std::unordered_set<std::string> written;
  for (int32_t i = 0; i < names.count; ++i) {
    sstring input(dir);
    input.append(names[i].range());
    dependent[i] = written.count(file_name_key(input)) != 0;
    sstring output;
    output_name(input, settings, output);
    written.insert(file_name_key(output));
    if (settings.auto_header) insert_sigma_output(input, settings, written);
    // An in-place output through a symbolic link replaces the file the link points to.
    char target[4096];
    if (platform::link_target(output.data, target, sizeof target))
      written.insert(file_name_key(sstring(target)));
  }
}

// One file in the window. Thread rule: a worker of the team makes it (every field) in the make
// step; the writing thread (thread 0) takes it over in the take step, after that make, and
// alone touches it from then on.
struct slot {
  prepared_file f;
  bool made_ahead = false;  // read, checked and made into lines ahead, by a worker
  except_3* error = nullptr;
  bool unexpected_error = false;  // something other than except_3 (no memory) was thrown
  ~slot() { delete error; }
};

}  // namespace

void convert_files(const sstring& dir, const dyn_array<sstring>& names, const conversion& settings,
                   int32_t threads) {
  if (threads <= 1) {
    for (int32_t i = 0; i < names.count; ++i) convert_file(dir, names[i], settings, 1);
    return;
  }
  // The teams below (ordered_work's, and convert_file's for a large file) get the thread count
  // they name, not the default team of one that dynamic sizing holds them to.
  named_team_sizes sizes;
  dyn_array<bool> dependent(names.count);
  find_dependent(dir, names, settings, dependent);
  const int32_t window = 4 * threads;
  int32_t start = 0;
  while (start < names.count) {
    std::unique_ptr<std::unique_ptr<slot>[]> slots(new std::unique_ptr<slot>[window]);
    except_3* error = nullptr;
    bool unexpected_error = false;
    int32_t whole_team_file = -1;  // a file that needs every thread, or a dependent one too large
    ordered_work(
        names.count - start, threads, window,
        [&](int32_t k) {
          int32_t i = start + k;
          slots[k % window].reset(new (std::nothrow) slot);
          slot* s = slots[k % window].get();
          if (s == nullptr || dependent[i]) return;
          try {
            if (!load_input(dir, names[i], settings, s->f, read_ahead_bytes)) return;
            check_input(settings, 1, s->f);
            make_lines(settings, s->f);
            s->made_ahead = true;
          } catch (except_3* e) {
            s->error = e;
          } catch (...) {
            s->unexpected_error = true;
          }
        },
        [&](int32_t k) {
          int32_t i = start + k;
          std::unique_ptr<slot> s = std::move(slots[k % window]);
          if (s == nullptr || s->unexpected_error) {
            unexpected_error = true;
            return false;
          }
          if (s->error != nullptr) {
            std::swap(error, s->error);
            return false;
          }
          try {
            if (!s->made_ahead) {
              // Read only now, after every earlier file is written.
              if (!load_input(dir, names[i], settings, s->f, read_ahead_bytes)) {
                whole_team_file = i;
                return false;
              }
              check_input(settings, 1, s->f);
            }
            write_output(settings, 1, s->f);
            return true;
          } catch (except_3* e) {
            error = e;
          } catch (...) {
            unexpected_error = true;
          }
          return false;
        });
    if (error != nullptr) throw error;
    if (unexpected_error) throw std::bad_alloc();
    if (whole_team_file < 0) return;
    convert_file(dir, names[whole_team_file], settings, threads);
    start = whole_team_file + 1;
  }
}
