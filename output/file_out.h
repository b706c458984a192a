#pragma once
// An unbuffered text stream straight into a stdio stream: a file handle and a text_out in one.
// console_out is the one over standard output, borrowed so that it is never closed.

#include <cstdio>

#include "core/file_handle.h"
#include "output/text_out.h"

class file_out : public file_handle, public text_out {
 public:
  // Over an existing stream, which stays its owner's.
  explicit file_out(FILE* borrowed_stream);
  // Closed, with an empty name and the mode "w+b".
  file_out();
  ~file_out() override = default;

  const char* file_name() override { return file_handle::file_name(); }
  const char* file_dir() override { return file_handle::file_dir(); }
  // Closes the file part and opens it again; a failed open raises.
  void reopen() override;
  void put_char(char c) override;
  void put_text(const char* text) override;
};
