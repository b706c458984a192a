#include "app/convert_list.h"

#include <memory>
#include <new>
#include <set>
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

// Calls `each` with the name and with every name its chain of symbolic links leads to, existing
// or not (at most 40 links, as the system follows them).
template <class visit>
void for_each_link_name(const sstring& name, visit each) {
  each(name);
  char next[4096];
  sstring at(name);
  for (int32_t hops = 0; hops < 40 && platform::next_link_name(at.data, next, sizeof next);
       ++hops) {
    at.assign(next);
    each(at);
  }
}

// With -auto a file's header decides whether its output has σ, and so its name: both count.
void other_sigma_output_name(const sstring& input, const conversion& settings, sstring& output) {
  conversion other = settings;
  other.xye = !settings.xye;
  output_name(input, other, output);
}

// Files whose input may be what an earlier file writes: they are read only after that earlier
// file is written. An input may be an earlier output by name, now or once that output is made
// (an output that does not exist yet, or a link that points to it), or by the file it is now:
// a hard link, or a link of any name, to an output that exists. Decided once, before anything
// is written, so that every thread count reads the same files at the same turns.
void find_dependent(const sstring& dir, const dyn_array<sstring>& names, const conversion& settings,
                    dyn_array<bool>& dependent) {
  std::unordered_set<std::string> written;
  std::set<platform::file_id> written_files;
  for (int32_t i = 0; i < names.count; ++i) {
    sstring input(dir);
    input.append(names[i].range());
    bool waits = false;
    for_each_link_name(
        input, [&](const sstring& n) { waits = waits || written.count(file_name_key(n)) != 0; });
    platform::file_id id;
    if (platform::file_identity(input.data, id)) waits = waits || written_files.count(id) != 0;
    dependent[i] = waits;
    sstring output;
    output_name(input, settings, output);
    // An output through a symbolic link writes the file the link ends at.
    for_each_link_name(output, [&](const sstring& n) { written.insert(file_name_key(n)); });
    if (platform::file_identity(output.data, id)) written_files.insert(id);
    if (settings.auto_header) {
      sstring other;
      other_sigma_output_name(input, settings, other);
      for_each_link_name(other, [&](const sstring& n) { written.insert(file_name_key(n)); });
      if (platform::file_identity(other.data, id)) written_files.insert(id);
    }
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
