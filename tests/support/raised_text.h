#pragma once
// Checking raised errors exactly: the text of the except_3 that an action raises, and a file
// name as the messages show it.

#include <string>

#include "core/except_3.h"
#include "platform/file_system.h"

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

// A name as the system stores and shows it once opened: every separator the system's own (a
// backslash on Windows, a slash elsewhere).
inline std::string as_shown(std::string name) {
  const char own = platform::folder_separator();
  for (char& c : name)
    if (c == '/' || c == '\\') c = own;
  return name;
}
