#pragma once
// The character-reader interface: a cursor over a NUL-terminated text in memory. The slot order
// is fixed. sstring_in reads a text that somebody else owns; the position only moves forward,
// one character at a time, and never past the terminating NUL.

#include <cstdint>

class text_in {
 public:
  virtual ~text_in() = default;
  virtual int32_t at_end() = 0;
  virtual int32_t peek() = 0;
  virtual void skip_white() = 0;
  virtual int32_t skip_white_peek() = 0;
  virtual void set_text(const char* text) = 0;
  virtual const char* file_name() = 0;
  virtual const char* file_dir() = 0;
  virtual const char* source_name() = 0;
  virtual int32_t status() = 0;
  virtual int64_t position() = 0;
  virtual void close() = 0;
  virtual int32_t is_file() = 0;
  virtual int32_t serial() = 0;
  virtual void skip_to_end() = 0;
};

class sstring_in : public text_in {
 public:
  // Not owned; read-only. Empty until set_text, so an unattached reader is at its end.
  const char* text = "";
  int32_t pos = 0;

  int32_t at_end() override { return text[pos] == 0 ? 1 : 0; }
  int32_t peek() override { return static_cast<unsigned char>(text[pos]); }
  void skip_white() override;
  int32_t skip_white_peek() override {
    skip_white();
    return peek();
  }
  void set_text(const char* t) override {
    text = t;
    pos = 0;
  }
  const char* file_name() override { return ""; }
  const char* file_dir() override { return ""; }
  const char* source_name() override { return "sstring_in"; }
  int32_t status() override { return 1; }
  int64_t position() override { return pos; }
  void close() override {}
  int32_t is_file() override { return 0; }
  int32_t serial() override { return -1; }
  void skip_to_end() override;
};

// The interface has no step of one character, so the reader operations take the in-memory
// reader that every reader of the system is.

// The character at the position, advancing past it; 0 at the end, without moving.
char next_char(sstring_in& reader);
// Advances over characters outside token_end_set; stops on white space or the end.
void skip_field(sstring_in& reader);
