#include "input/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(tokens_test, read_token_sequences) {
  struct {
    const char* text;
    std::vector<const char*> tokens;  // then "" for ever
  } cases[] = {
      {"  12.5\t3e2\r\n", {"12.5", "3e2"}},
      {"1.0,2.0 3", {"1.0,2.0", "3"}},
      {" \t\r\n ", {}},
      {"", {}},
      {"a;b\f\vc\n\nd", {"a;b\f\vc", "d"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    sstring_in reader;
    reader.set_text(row.text);
    for (const char* expected : row.tokens) EXPECT_STREQ(read_token(reader).text.data, expected);
    EXPECT_STREQ(read_token(reader).text.data, "");
    int64_t end = reader.position();
    EXPECT_STREQ(read_token(reader).text.data, "");
    EXPECT_EQ(reader.position(), end);
    EXPECT_EQ(reader.at_end(), 1);
  }
}

TEST(tokens_test, token_stops_before_its_end_character) {
  sstring_in reader;
  reader.set_text("ab\ncd");
  string_out& token = read_token(reader);
  EXPECT_STREQ(token.text.data, "ab");
  EXPECT_EQ(token.text_length(), 2);
  EXPECT_EQ(reader.peek(), '\n');
  // The same per-thread buffer every time.
  EXPECT_EQ(&read_token(reader), &token);
  EXPECT_STREQ(token.text.data, "cd");
}

TEST(tokens_test, read_line_sequences) {
  std::string long_line(300, 'w');
  struct {
    std::string text;
    std::vector<std::string> lines;  // then "" for ever
  } cases[] = {
      {"first\nsecond", {"first", "second"}},
      {"x\r\n", {"x\r"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {" \t lead  \n", {" \t lead  "}},
      {long_line + "\nshort", {long_line, "short"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    sstring_in reader;
    reader.set_text(row.text.c_str());
    for (const std::string& expected : row.lines) {
      sstring line("stale");
      read_line(reader, line);
      EXPECT_EQ(std::string(line.data), expected);
    }
    EXPECT_EQ(reader.at_end(), 1);
    sstring line("stale");
    read_line(reader, line);
    EXPECT_STREQ(line.data, "");
  }
}

TEST(tokens_test, read_line_leaves_the_next_line) {
  sstring_in reader;
  reader.set_text("first\nsecond");
  sstring line;
  read_line(reader, line);
  EXPECT_EQ(reader.position(), 6);
  EXPECT_EQ(reader.peek(), 's');
}

TEST(tokens_test, trim_trailing_white) {
  struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {" \t ", ""},      {"", ""},       {"a b ", "a b"}, {"x\r", "x"},
      {"a\r\n\t ", "a"}, {"a\v", "a\v"}, {" a", " a"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    sstring s(row.text);
    trim_trailing_white(s);
    EXPECT_STREQ(s.data, row.trimmed);
    EXPECT_EQ(s.size(), static_cast<int32_t>(std::strlen(row.trimmed)));
  }
}
