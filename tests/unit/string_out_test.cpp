#include "core/string_out.h"

#include <gtest/gtest.h>

#include <string>

#include "core/except_3.h"

TEST(string_out_test, new_builder_reserves_128) {
  string_out s;
  EXPECT_EQ(s.text_length(), 0);
  EXPECT_EQ(s.text.capacity, 128);
  EXPECT_EQ(s.text.count, 1);
  EXPECT_STREQ(s.text.data, "");
}

TEST(string_out_test, append_doubles_the_needed_size) {
  std::string chars(200, 'q');
  string_out s;
  s.append(chars.c_str());
  EXPECT_EQ(s.text.capacity, 402);
  EXPECT_EQ(s.text.count, 201);
  EXPECT_EQ(s.text_length(), 200);
  EXPECT_EQ(std::string(s.text.data), chars);

  // An empty range, even one whose end lies before its begin, changes nothing.
  const char* p = chars.c_str();
  s.append(str_range(p, p));
  s.append(str_range(p + 5, p + 2));
  EXPECT_EQ(s.text.capacity, 402);
  EXPECT_EQ(s.text.count, 201);
}

TEST(string_out_test, append_of_its_own_text) {
  string_out s;
  std::string chars(100, 'r');
  s.append(chars.c_str());
  // Growing replaces the storage that the range points into.
  s.append(s.text.range());
  EXPECT_EQ(std::string(s.text.data), chars + chars);
  EXPECT_EQ(s.text.capacity, 402);
  s.append(str_range(s.text.data, s.text.data + 3));
  EXPECT_EQ(s.text_length(), 203);
}

TEST(string_out_test, chained_appends_concatenate) {
  string_out s;
  s.append("dir \"").append("\\data\\*.xy").append("\"");
  EXPECT_STREQ(s.text.data, "dir \"\\data\\*.xy\"");
  EXPECT_EQ(s.text.capacity, 128);
}

TEST(string_out_test, every_piece_gets_one_leading_space) {
  except_3* holder = nullptr;
  new_except(holder);
  EXPECT_EQ(holder->text_length(), 0);
  EXPECT_EQ(holder->text.capacity, 128);
  sstring name("C:\\x\\a.xy");
  add_piece(add_piece(holder, "Cannot open file"), name);
  EXPECT_STREQ(holder->text.data, " Cannot open file C:\\x\\a.xy");
  delete holder;
}

TEST(string_out_test, raise_error_throws_a_pointer) {
  try {
    raise_error("getcwd error");
    FAIL() << "nothing raised";
  } catch (except_3* e) {
    EXPECT_STREQ(e->text.data, " getcwd error");
    delete e;
  }
}
