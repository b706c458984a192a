#pragma once
// Entry lines of a `dir` listing told by their shape, as the command interpreter writes them in
// the common locales: a date, a time (with or without a marker word), a size or a folder marker
// such as <DIR>, then the name. Header, summary and blank lines have no such shape.

#include "core/str_range.h"

// True when `line` (with or without its line end) is an entry line; `name` is then the rest of
// the line after the size or folder marker, without the white space around it, and points into
// `line`. False for every other line, and for an entry line without a name.
bool dir_entry_name(str_range line, str_range& name);
