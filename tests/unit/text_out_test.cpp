#include "output/text_out.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output/file_out.h"
#include "support/recording_out.h"
#include "support/temp_folder.h"

TEST(text_out_test, a_stream_that_overrides_nothing_discards_everything) {
  text_out quiet;
  quiet.write_text("a").write_string(sstring("b")).end_line();
  quiet.put_range("xyz");
  quiet.put_double(1.5);
  quiet.flush();
  quiet.reopen();
  sstring out("stale");
  EXPECT_EQ(quiet.copy_tail(1, out, 0), 0);
  EXPECT_EQ(quiet.cut_suffix("a", 0), 0);
  EXPECT_EQ(quiet.last_written(), 0);
  EXPECT_EQ(quiet.prev_written(), 0);
  EXPECT_STREQ(quiet.file_name(), "");
  EXPECT_STREQ(quiet.file_dir(), "");
  EXPECT_EQ(quiet.self(), &quiet);
}

TEST(text_out_test, defaults_end_in_put_text) {
  recording_out out;
  out.put_range("abc");
  EXPECT_EQ(out.text, "abc");
  EXPECT_EQ(out.calls, 3);  // one character at a time

  recording_out nul;
  nul.put_char(0);  // a one-character text that is empty
  EXPECT_EQ(nul.text, "");

  recording_out middle;
  sstring s("abcd");
  s.data[2] = 0;
  middle.put_string(s);
  EXPECT_EQ(middle.text, "ab");

  recording_out chained;
  chained.write_text("x = ").write_string(sstring("1")).end_line();
  EXPECT_EQ(chained.text, "x = 1\n");
}

TEST(text_out_test, console_has_no_name_and_stays_open) {
  text_out& console = current_out();
  EXPECT_EQ(&console, &current_out());
  EXPECT_STREQ(console.file_name(), "");
  EXPECT_STREQ(console.file_dir(), "");
  file_out& file = dynamic_cast<file_out&>(console);
  EXPECT_EQ(file.stream, stdout);
  testing::internal::CaptureStdout();
  file.close();
  file.close();
  EXPECT_EQ(file.stream, stdout);
  console.write_text("still ").end_line();
  console.put_range("here");
  console.put_size(7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still \nhere7");
}

TEST(text_out_test, file_out_writes_unbuffered_and_reopens_empty) {
  temp_folder folder;
  std::string name = folder.at("out.txt");
  file_out out;
  EXPECT_STREQ(out.mode.data, "w+b");
  ASSERT_EQ(out.open_named(name.c_str(), raise_on_failure | report_on_failure), 1);
  out.write_text("ab").end_line();
  out.put_int(-5);
  out.put_char(0);  // the character output writes the byte itself
  out.flush();
  std::fflush(out.stream);
  EXPECT_EQ(folder.read("out.txt"), std::string("ab\n-5\0", 6));
  out.reopen();
  out.put_text("new");
  out.close();
  EXPECT_EQ(out.stream, nullptr);
  out.close();
  EXPECT_EQ(folder.read("out.txt"), "new");
}
