// A failed check ends the process, so each case runs core_check_probe in a child process with
// the trace sent to a file of its own folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

// The first record of a run on the main thread: both times are the microseconds between
// readings.
std::string first_record(const std::string& message) {
  return "0      0 " + message + "  t= 0.0000 t0= 0.0000\n";
}

// A later record's times depend on the work done since the first; only their form is fixed.
std::string masked_times(std::string record) {
  for (const char* label : {" t= ", " t0= "}) {
    size_t at = record.find(label);
    if (at == std::string::npos) continue;
    for (size_t i = at + std::strlen(label);
         i < record.size() && record[i] != ' ' && record[i] != '\n'; ++i)
      if (record[i] >= '0' && record[i] <= '9') record[i] = '#';
  }
  return record;
}

// Runs the probe with the trace in folder/t0.txt and returns it with the trace's bytes. The
// first record's times are 0.0000 unless the machine happened to preempt the probe between two
// clock readings; a run whose record differs from `first` only in its times is tried again.
platform::process_result run_probe(const char* mode, const temp_folder& folder,
                                   const std::string& first, std::string& trace) {
  platform::process_result r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = run_helper("core_check_probe", {mode, folder.at("t0.txt")}, folder.path());
    trace = folder.read("t0.txt");
    std::string head = trace.substr(0, first.size());
    if (head == first || masked_times(head) != masked_times(first)) break;
  }
  return r;
}

const char* const nul_message = "chk_len_3(T & a)";
const char* const negative_message = "chk_len_3(T & a)  w_len < 0";

}  // namespace

TEST(check_test, failure_kinds) {
  struct {
    const char* mode;
    const char* out;
    std::string trace;
  } cases[] = {
      {"nul", "start\nchk_len_3(T & a)\n", first_record(nul_message)},
      {"append", "start\nchk_len_3(T & a)\n", first_record(nul_message)},
      {"negative", "start\n", first_record(negative_message)},
      {"released", "start\n", first_record(negative_message)},
      // A growth past the largest 32-bit count fails as a length out of range.
      {"full_array", "start\n", first_record(negative_message)},
      {"full_text", "start\n", first_record(negative_message)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.mode);
    temp_folder folder;
    std::string trace;
    platform::process_result r = run_probe(row.mode, folder, row.trace, trace);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(trace, row.trace);
  }
}

TEST(check_test, records_are_numbered) {
  temp_folder folder;
  std::string first = first_record("first record");
  std::string trace;
  platform::process_result r = run_probe("logged", folder, first, trace);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "start\nchk_len_3(T & a)\n");
  ASSERT_EQ(trace.substr(0, first.size()), first);
  EXPECT_EQ(masked_times(trace.substr(first.size())),
            "0      1 chk_len_3(T & a)  t= #.#### t0= #.####\n");
}

TEST(check_test, trace_file_of_an_earlier_run_is_emptied) {
  temp_folder folder;
  folder.write("t0.txt", std::string(300, 'x') + "\n0      0 old record\n");
  std::string trace;
  platform::process_result r = run_probe("negative", folder, first_record(negative_message), trace);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(trace, first_record(negative_message));
}

// Where the fixed trace file cannot be created the record is dropped; the rest of the failure
// path is unchanged.
TEST(check_test, without_a_trace_file) {
  std::error_code ec;
  if (std::filesystem::exists("/x8", ec))
    GTEST_SKIP() << "/x8 exists: the fixed trace file would be written there";
  struct {
    const char* mode;
    const char* out;
  } cases[] = {
      {"nul", "start\nchk_len_3(T & a)\n"},
      {"negative", "start\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.mode);
    temp_folder folder;
    platform::process_result r = run_helper("core_check_probe", {row.mode}, folder.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(folder.names().empty());
  }
}

// Records from several threads never interleave and are numbered in writing order.
TEST(check_test, trace_records_from_threads) {
  temp_folder folder;
  platform::process_result r =
      run_helper("core_check_probe", {"parallel", folder.at("t0.txt")}, folder.path());
  ASSERT_EQ(r.exit_code, 0);
  std::istringstream lines(folder.read("t0.txt"));
  std::string line;
  int counter = 0;
  std::set<char> threads;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%6d ", counter);
    ASSERT_GE(line.size(), 2u);
    EXPECT_TRUE(line[0] >= '0' && line[0] <= '3');
    threads.insert(line[0]);
    EXPECT_EQ(line.substr(1, 8), std::string(" ") + expected);
    EXPECT_EQ(line.substr(9, 13), "parallel  t= ");
    EXPECT_NE(line.find(" t0= ", 22), std::string::npos);
    ++counter;
  }
  EXPECT_EQ(counter, 100);
  EXPECT_EQ(threads.size(), 4u);
}
