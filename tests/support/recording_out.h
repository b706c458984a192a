#pragma once
// A text_out that keeps every put_text, so that what a default operation hands on can be seen.

#include <string>

#include "output/text_out.h"

class recording_out : public text_out {
 public:
  std::string text;
  int calls = 0;
  void put_text(const char* t) override {
    text += t;
    ++calls;
  }
};
