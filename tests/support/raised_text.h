#pragma once
// The exact text of the except_3 that an action raises, the object deleted as a handler must;
// "<nothing raised>" when it raises nothing.

#include <string>

#include "output/except_3.h"

template <typename F>
std::string raised_text(F action) {
  try {
    action();
  } catch (except_3* e) {
    std::string text = e->text.data;
    delete e;
    return text;
  }
  return "<nothing raised>";
}
