#include "output/file_out.h"

file_out::file_out(FILE* borrowed_stream) {
  stream = borrowed_stream;
  flags = borrowed;
}

file_out::file_out() {
  set_name("");
  set_mode("w+b");
}

void file_out::reopen() {
  close();
  open(raise_on_failure | report_on_failure);
}

void file_out::put_char(char c) { std::fputc(c, stream); }

void file_out::put_text(const char* text) { std::fprintf(stream, "%s", text); }
