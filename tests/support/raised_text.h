#pragma once
// Checking raised errors exactly: the text of the except_3 that an action raises, and a file
// name as the messages show it.

#include <string>

#include "core/except_3.h"

// The text of the except_3 that `action` raises, deleted as a handler must; "<nothing raised>"
// when it raises nothing.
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

// A name as the system stores and shows it once opened: every slash a backslash.
inline std::string backslashed(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}
