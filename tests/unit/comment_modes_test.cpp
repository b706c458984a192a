// The reader's opt-in loading forms: '#' comments, block comments that keep their line feeds,
// and lines blanked at the start of a file as it is stored; each keeps the text's length.

#include <gtest/gtest.h>

#include <string>

#include "input/file_reader.h"
#include "support/raised_text.h"
#include "support/temp_folder.h"

TEST(comment_modes_test, remove_comments_with_bits) {
  struct {
    const char* text;
    int32_t bits;
    const char* left;
  } cases[] = {
      {"1 # a\n2", hash_comments, "1    \n2"},
      {"1#a 2\n3", hash_comments, "1    \n3"},
      {"1 # a\n2", 0, "1 # a\n2"},
      {"' # \n#", hash_comments, "    \n "},
      {"# /* \n5", hash_comments, "     \n5"},
      {"/* # */ 5", hash_comments, "        5"},
      {"/* a\nb /* c\n */ */5", keep_lf, "    \n      \n      5"},
      {"/* a\nb */5", 0, "         5"},
      {"/* a\n# b */5\n#", hash_comments | keep_lf, "    \n      5\n "},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    std::string text = row.text;
    remove_comments(&text[0], row.bits);
    EXPECT_EQ(text, row.left);
  }
  for (const char* open : {"/* a\n", "# x\n/* a *", "/* # */ /*"}) {
    SCOPED_TRACE(open);
    std::string text = open;
    EXPECT_EQ(raised_text([&] { remove_comments(&text[0], hash_comments | keep_lf); }),
              " Unclosed comment block");
  }
}

TEST(comment_modes_test, lines_skipped_as_stored) {
  struct {
    std::string bytes;
    int32_t skip;
    const char* text;
  } cases[] = {
      {"t1\nt2\n1 2\n", 2, "  \n  \n1 2\n"},
      {"t1\r\n1 2\r\n", 1, "   \n1 2 \n"},
      {"/* t\n1 2\n", 1, "    \n1 2\n"},  // a block in a skipped line is no block
      {std::string("a\0b\n1", 5), 1, "   \n1"},
      {"t1\nt2", 5, "  \n  "},
      {"1 2\n", 0, "1 2\n"},
  };
  temp_folder folder;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.skip);
    folder.write("in.dat", row.bytes);
    file_reader reader(folder.at("in.dat").c_str(), open_on_create | load_on_open | strip_comments,
                       row.skip);
    EXPECT_EQ(std::string(reader.text), row.text);
  }
}
