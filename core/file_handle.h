#pragma once
// The base of every object that owns or wraps a stdio stream: the stream, a flag word, and the
// mode, name and directory texts by which it is opened. A failed open raises, reports or just
// answers 0, as the caller's flags say.

#include <cstdint>
#include <cstdio>

#include "core/sstring.h"

class file_base {
 public:
  enum : uint32_t {
    borrowed = 1,    // the stream belongs to someone else: never closed here
    rewrite = 2,     // open keeps an existing file's bytes; whoever writes cuts it at the end
    create_new = 4,  // open makes a new file, and fails when the name is taken
  };

  FILE* stream = nullptr;
  uint32_t flags = 0;

  file_base() = default;
  file_base(const file_base&) = delete;
  file_base& operator=(const file_base&) = delete;
  virtual ~file_base() = default;  // releases nothing, closes nothing
};

// Flags of open and open_named; every open of the system passes both.
enum : int32_t { raise_on_failure = 0x10, report_on_failure = 0x20 };

class file_handle : public file_base {
 public:
  sstring mode;
  sstring name;
  sstring directory;

  file_handle() = default;
  ~file_handle() override;
  // set_name, then the virtual open.
  virtual int open_named(str_range name_text, int32_t open_flags);
  // Slashes of the name become backslashes, then fopen with the mode (or, with the rewrite
  // flag, the open that creates or rewrites without cutting): 1 or 0.
  virtual int open(int32_t open_flags);
  virtual const char* file_name() { return name.data; }
  virtual const char* file_dir() { return directory.data; }
  // fclose unless borrowed; the stream becomes null. Its result is not looked at.
  virtual void close();

  // Stores the name without surrounding quotes and derives its directory, which ends with a
  // separator. May raise " getcwd error" for an empty or relative name, after storing it.
  void set_name(str_range name_text);
  void set_mode(const char* text) { mode.assign(text); }
  // An empty mode becomes "r".
  void default_mode();
};
