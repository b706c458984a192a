#include "core/dir_entry_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The line's name, or "-" for a line that is no entry.
std::string entry(const std::string& line) {
  str_range name;
  if (!dir_entry_name(str_range(line.data(), line.data() + line.size()), name)) return "-";
  return std::string(name.begin, name.end);
}

}  // namespace

TEST(dir_entry_line_test, entry_lines_of_each_form) {
  struct {
    const char* line;
    const char* name;
  } cases[] = {
      // The 12-hour form, as Windows and the POSIX listing write it.
      {"12/20/2026  10:43 AM                 8 a.dat", "a.dat"},
      {"02/29/2024  11:05 PM         1,234,567 scan'2.xy\r\n", "scan'2.xy"},
      {"03/14/2024  09:26 AM    <DIR>          ..", ".."},
      {"03/14/2024  09:21 AM            12,345   my data  file.xy   \r", "my data  file.xy"},
      // Wine: narrower columns, two spaces before the name.
      {"12/20/2026  11:00 AM     1,234,567  big.dat\r", "big.dat"},
      {"12/20/2026  11:00 AM  <DIR>         sub", "sub"},
      // 24-hour clocks, other dates and separators.
      {"20.12.2026  10:43                 8 a.dat", "a.dat"},
      {"20.12.2026  10:43                 8 ab", "ab"},
      {"3.1.2026  9:05         1.234.567 Probe 2.dat", "Probe 2.dat"},
      {"20/12/2026  10:43    <DIR>          mesures", "mesures"},
      {"2026-12-20  10:43             1,024 run.chi", "run.chi"},
      {"2026/12/20  10:43             1,024 run.chi", "run.chi"},
      {"20.12.26  10:43                 8 a.dat", "a.dat"},
      {"20.12.2026  10:43    <JUNCTION>     Link", "Link"},
      {"20.12.2026  10:43    <SYMLINKD>     Link", "Link"},
      {"20.12.2026\t10:43\t8\ta.dat", "a.dat"},
      // No-break spaces as thousands separators: code page 850, Latin-1, UTF-8 (also narrow).
      {"20/12/2026  10:43         1\xff"
       "234\xff"
       "567 a.dat",
       "a.dat"},
      {"20/12/2026  10:43         1\xa0"
       "234\xa0"
       "567 a.dat",
       "a.dat"},
      {"20/12/2026  10:43     1\xc2\xa0"
       "234\xc2\xa0"
       "567 a.dat",
       "a.dat"},
      {"20/12/2026  10:43   1\xe2\x80\xaf"
       "234\xe2\x80\xaf"
       "567 a.dat",
       "a.dat"},
      // A plain space separates thousands only where the size then ends in dir's column.
      {"20/12/2026  10:43         1 234 567 b.dat", "b.dat"},
      {"20/12/2026  10:43                 8 234 567.dat", "234 567.dat"},
      {"20/12/2026  10:43            1 234 567 a.dat", "234 567 a.dat"},
      // Marker words of other locales, after the time, glued to it, or before it.
      {"20/12/2026  10:43 a.m.              8 a.dat", "a.dat"},
      {"20.12.2026  10:43 nachm.            8 a.dat", "a.dat"},
      {"12/20/2026  10:43a                 8 a.dat", "a.dat"},
      {"2026/12/20  \xe5\x8d\x88\xe5\xbe\x8c 10:43             8 a.dat", "a.dat"},
      // Names that begin like a marker, a size or a time keep it.
      {"12/20/2026  10:43 AM                 8 AM notes.dat", "AM notes.dat"},
      {"20.12.2026  10:43                 8 AM", "AM"},
      {"20.12.2026  10:43                 8 8 a.dat", "8 a.dat"},
      {"20.12.2026  10:43                 8 8", "8"},
      {"12/20/2026  10:43 PM    <DIR>          <DIR>", "<DIR>"},
      {"20.12.2026  10:43    <DIR>          <DIR> x", "<DIR> x"},
      {"20.12.2026  10:43                 8 10:43 PM.dat", "10:43 PM.dat"},
      {"20.12.2026  10:43                 8 1,234 a.dat", "1,234 a.dat"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(entry(row.line), row.name);
  }
}

TEST(dir_entry_line_test, other_lines_are_no_entries) {
  const char* lines[] = {
      "",
      "\r",
      " Volume in drive C has no label.",
      " Volume Serial Number is 1A2B-3C4D",
      " Directory of C:\\data",
      "Volume in drive Z has no label.",
      "Volume Serial Number is 5a00-0000",
      "Directory of Z:\\tmp\\data",
      "               1 File(s)              8 bytes",
      "               2 Dir(s)  1,234,567 bytes free",
      "               1 Datei(en),              8 Bytes",
      "               2 Verzeichnis(se), 12.345.678.912 Bytes frei",
      "       3 files                1,234,573 bytes",
      "       2 directories     82,726,932,480 bytes free",
      "File Not Found",
      // Shapes that come close: no name, a bad date, time or size, two marker words.
      "12/20/2026  10:43 AM                 8",
      "12/20/2026  10:43 AM                 8   \r\n",
      "12/20/2026  10:43 AM    <DIR>",
      "12/20/2026  10:43 AM",
      "12/20/2026",
      "12/20/2026  10:43 AM  PM            8 a.dat",
      "12/20/2026  10:43 AM  x8 a.dat",
      "12/20/2026  10:43 AM  1,23 a.dat",
      "12/20/2026  10:43 AM  12345,678 a.dat",
      "12/20/2026  10:43 AM  8x a.dat",
      "12/20/2026  10:43 AM  <dir> a.dat",
      "12/20/2026  1043 AM  8 a.dat",
      "12/20/2026  10:4 AM  8 a.dat",
      "12/20/2026  110:43 AM  8 a.dat",
      "12/20/2026  10:435  8 a.dat",
      "12-20/2026  10:43 AM  8 a.dat",
      "123/20/2026  10:43 AM  8 a.dat",
      "12/20/20267  10:43 AM  8 a.dat",
      "12/200/2026  10:43 AM  8 a.dat",
      "2026-12-200  10:43  8 a.dat",
      "12:20:2026  10:43 AM  8 a.dat",
      "12/20/2026x  10:43 AM  8 a.dat",
      "a.dat",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(entry(line), "-");
  }
}
