#pragma once
// The system's one exception type: a message builder raised from the heap by pointer. Every
// piece of a message is preceded by one space, so a raised text always begins with a space.
// The handler that catches an except_3* owns it and deletes it.

#include "core/sstring.h"
#include "core/string_out.h"

class except_3 final : public string_out {};

// holder := a new, empty except_3.
except_3*& new_except(except_3*& holder);
// One space, then the piece, added to the held message.
except_3*& add_piece(except_3*& holder, const char* piece);
except_3*& add_piece(except_3*& holder, const sstring& piece);

// The raising sequence of the system: new_except, add_piece for the text and, when given, for
// the name, then throw by pointer.
[[noreturn]] void raise_error(const char* text, const sstring* name = nullptr);
