#include "core/except_3.h"

except_3*& new_except(except_3*& holder) {
  holder = new except_3();
  return holder;
}

namespace {
void add_space(except_3* e) {
  e->text.data[e->text.count - 1] = ' ';
  *e->text.push_back() = 0;
}
}  // namespace

except_3*& add_piece(except_3*& holder, const char* piece) {
  add_space(holder);
  holder->append(piece);
  return holder;
}

except_3*& add_piece(except_3*& holder, const sstring& piece) {
  add_space(holder);
  holder->append(piece.range());
  return holder;
}

void raise_error(const char* text, const sstring* name) {
  except_3* holder = nullptr;
  new_except(holder);
  add_piece(holder, text);
  if (name != nullptr) add_piece(holder, *name);
  throw holder;
}
