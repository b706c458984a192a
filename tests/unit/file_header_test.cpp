// What a pattern's header says (data start, columns, unit, wavelength), the checks that hold it
// against the command line, and the header an output carries, read back.

#include "convert/file_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/raised_text.h"

namespace {

// The header's ranges point into the text, which the caller keeps.
void read(const std::string& text, int32_t skip, file_header& h) {
  read_file_header(text.c_str(), static_cast<int64_t>(text.size()), skip, h);
}

std::string text_of(str_range r) { return std::string(r.begin, r.end); }

// The stated unit as "words" or "words=name" when it is a known one, "" when none is stated.
std::string unit_of(const file_header& h) {
  if (!h.states_unit) return "";
  std::string s = text_of(h.unit_words);
  if (h.unit_known) s += std::string("=") + axis_unit_name(h.unit);
  return s;
}

std::string header_lines(const file_header& h) {
  std::string s;
  for (int32_t i = 0; i < h.lines.count; ++i) s += text_of(h.lines[i]) + "|";
  return s;
}

const char pyfai_header[] =
    "# == pyFAI calibration ==\n"
    "# Distance Sample to Detector: 0.2 m\n"
    "# PONI: 1.000e-01, 1.000e-01\n"
    "# Rotations: 0.000000 0.000000 0.000000 rad\n"
    "#\n"
    "# == Fit2d calibration ==\n"
    "# Wavelength: 4.066e-11 m\n"
    "# --> /path/x.edf\n";

}  // namespace

TEST(file_header_test, shapes_of_files) {
  struct {
    const char* name;
    std::string text;
    int32_t skip;
    int32_t data_line;
    int32_t values;
    int32_t header_lines;
    const char* unit;
    double wavelength;  // 0: none stated
    int32_t changed_line;
    int32_t changed_count;
  } cases[] = {
      {"pyFAI",
       std::string(pyfai_header) + "#        q_A^-1             I\n  1.0e-01   5.0e+02\n"
                                   "  1.1e-01   5.1e+02\n",
       0, 10, 2, 9, "q_A^-1=q_A^-1", 0.4066, 0, 0},
      {"pyFAI sigma",
       "# == pyFAI calibration ==\n# Wavelength: 1e-10\n"
       "#        q_nm^-1             I            sigma\n1 5 0.2\n1.1 6 0.3\n",
       0, 4, 3, 3, "q_nm^-1=q_nm^-1", 1, 0, 0},
      {"Dioptas 2th", "# Dioptas\n# Wavelength: 3.1e-11 m\n# 2th_deg I\n5.0 10\n", 0, 4, 2, 3,
       "2th_deg=2th_deg", 0.31, 0, 0},
      {"Dioptas q", "# Dioptas\n#   q_A^-1   I\n0.5 10\n", 0, 3, 2, 2, "q_A^-1=q_A^-1", 0, 0, 0},
      {"pyFAI r_mm", "#  r_mm  I\n0.5 10\n", 0, 2, 2, 1, "r_mm", 0, 0, 0},
      {"Fit2D A", "x.edf: Integrated\nQ (Inverse Angstroms)\nIntensity\n   2000\n 0.1 5\n", 0, 5, 2,
       4, "Q (Inverse Angstroms)=q_A^-1", 0, 0, 0},
      {"Fit2D nm", "x.edf\nQ (Inverse Nanometres)\nIntensity\n2000\n1 5\n", 0, 5, 2, 4,
       "Q (Inverse Nanometres)=q_nm^-1", 0, 0, 0},
      {"Fit2D 2th", "x.edf\n2-Theta Angle (Degrees)\nIntensity\n2000\n1 5\n", 0, 5, 2, 4,
       "2-Theta Angle (Degrees)=2th_deg", 0, 0, 0},
      {"Fit2D skipped", "x.edf\n2-Theta Angle (Degrees)\nIntensity\n2000\n1 5\n", 4, 5, 2, 0, "", 0,
       0, 0},
      {"Dioptas chi", "x.tif\n2th_deg\nIntensity\n2000\n1 5\n", 0, 5, 2, 4, "2th_deg=2th_deg", 0, 0,
       0},
      {"prose A",
       "First column represents Q values (Angstroms)\nSecond column intensity\n"
       "wavelength = 0.4066 A\n1 2\n",
       0, 4, 2, 3, "Angstroms=q_A^-1", 0.4066, 0, 0},
      {"prose nm in a block", "/* Q in 1/nm\n   Wavelength (Angstrom): 0.7 */\n1 2\n", 0, 3, 2, 2,
       "1/nm=q_nm^-1", 0.7, 0, 0},
      {"no header", "1 2\n3 4\n", 0, 1, 2, 0, "", 0, 0, 0},
      {"mark",
       "\xEF\xBB\xBF"
       "1 2\n3 4\n",
       0, 1, 2, 0, "", 0, 0, 0},
      {"skip", "1 2 3\n1 2\n3 4\n", 1, 2, 2, 0, "", 0, 0, 0},
      {"skipped column line", "# 2th_deg I\n1 2\n", 1, 2, 2, 0, "", 0, 0, 0},
      {"data in a block", "/* old\n1 2 3\n*/\n# q_nm^-1 I\n1 2\n", 0, 5, 2, 4, "q_nm^-1=q_nm^-1", 0,
       0, 0},
      {"count changes", "1 2\n\n# note\n3 4 ' two\n5 6 7\n8 9 10 11\n", 0, 1, 2, 0, "", 0, 5, 3},
      {"not numbers", "1 abc\n12.5, 3\n2000\n1 2\n", 0, 4, 2, 3, "", 0, 0, 0},
      {"NUL and CR", std::string("1\0 2\r\n3 4\r\n", 11), 0, 1, 2, 0, "", 0, 0, 0},
      {"no data", "# only words\nabc def\n7\n", 0, 0, 0, 3, "", 0, 0, 0},
      {"empty", "", 0, 0, 0, 0, "", 0, 0, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    file_header h;
    read(row.text, row.skip, h);
    EXPECT_EQ(h.data_line, row.data_line);
    EXPECT_EQ(h.values_per_line, row.values);
    EXPECT_EQ(h.lines.count, row.header_lines) << header_lines(h);
    EXPECT_EQ(unit_of(h), row.unit);
    EXPECT_EQ(h.states_wavelength, row.wavelength != 0);
    if (row.wavelength != 0) {
      EXPECT_NEAR(h.wavelength_A, row.wavelength, 1e-12);
    }
    EXPECT_EQ(h.changed_line, row.changed_line);
    EXPECT_EQ(h.changed_count, row.changed_count);
    // The data start at the first data line's first byte, or at the end.
    size_t start = 0;
    for (int32_t line = 1; line < row.data_line; ++line) start = row.text.find('\n', start) + 1;
    EXPECT_EQ(h.data_offset, static_cast<int64_t>(row.data_line ? start : row.text.size()));
  }
}

TEST(file_header_test, header_lines_as_they_stand) {
  file_header h;
  std::string text = "\xEF\xBB\xBF# q_A^-1 I\r\n\r\n  \nFit2D title\r\n/* a\n*/\n1 2\n# after\n";
  read(text, 0, h);
  EXPECT_EQ(header_lines(h), "# q_A^-1 I|Fit2D title|/* a|*/|");
  text = "t1\nt2\n# kept\n1 2\n";
  read(text, 2, h);
  EXPECT_EQ(header_lines(h), "# kept|");
  EXPECT_EQ(raised_text([&] { read("/* never closed\n1 2\n", 0, h); }), " Unclosed comment block");
  // The text as the data reader takes it: the same length, the data where they stood.
  text = "t1\n# c\n/* b\n*/ 1 2\r\n";
  char_buffer cleaned;
  read_file_header(text.c_str(), static_cast<int64_t>(text.size()), 1, h, &cleaned);
  EXPECT_EQ(std::string(cleaned.data, static_cast<size_t>(cleaned.count)),
            std::string("  \n   \n    \n   1 2 \n\0", 21));
  EXPECT_EQ(h.data_line, 4);
  EXPECT_EQ(h.data_offset, 12);
  EXPECT_EQ(header_lines(h), "# c|/* b|");
}

// One statement, then data: what the header's words are taken to say.
TEST(file_header_test, stated_units_and_wavelengths) {
  struct {
    const char* header;
    const char* unit;
    double wavelength;
  } cases[] = {
      {"# Wavelength: 4.066e-11 m", "", 0.4066},
      {"# Wavelength: 1e-10", "", 1},
      {"wavelength = 0.4066 A", "", 0.4066},
      {"Wavelength (Angstrom): 0.4066", "", 0.4066},
      {"lambda: 0.4066 \xC3\x85", "", 0.4066},
      {"# Wavelength: 0.04066 nm", "", 0.4066},
      {"# Wavelength: 0.4066", "", 0},  // no unit, and too long for metres
      {"# Wavelength: 0.4066 A (30 keV)", "", 0},
      {"# Wavelength (nm): 0.4066 A", "", 0},
      {"# Wavelength: 0.4066 eV", "", 0},
      {"# Wavelength: 1e301 m", "", 0},  // beyond any double in Angstrom: no wavelength
      {"# Wavelength: 0 A", "", 0},
      {"# The wavelength is 0.4 A", "", 0},
      {"# Wavelength: 1e-10 m\n# Wavelength: 2e-10 m", "", 2},
      {"# Q in 1/nm", "1/nm=q_nm^-1", 0},
      {"q (A^-1)", "A^-1=q_A^-1", 0},
      {"Q [\xC3\x85\xE2\x81\xBB\xC2\xB9]", "\xC3\x85\xE2\x81\xBB\xC2\xB9=q_A^-1", 0},
      {"Q (inverse nanometres)", "nanometres=q_nm^-1", 0},
      {"# Q in 1/nm, wavelength 0.7 Angstrom", "1/nm=q_nm^-1", 0},
      {"# Q computed with wavelength 0.7 Angstrom", "", 0},
      {"# Q is a vector", "", 0},
      {"# Angstroms", "", 0},
      {"# Q in 1/nm\n# Q in 1/A", "", 0},
      {"# Q in 1/nm or 1/A", "", 0},
      {"# 2-Theta from 5 to 90 (Degrees)", "", 0},
      {"t\nRadial Distance (mm)\nIntensity\n3", "Radial Distance (mm)", 0},
      {"# t\n# Radial Distance (mm)\n# Intensity\n# 3", "", 0},
      {"# q_A^-1 I\n# 2th_deg I", "2th_deg=2th_deg", 0},
      {"# 2th_deg  I\n# Q in 1/nm", "2th_deg=2th_deg", 0},
      {"Si\nBANK 1 4 4 CONS 1408.40 8.68 0 0 FXYE\n#  q_A^-1  I",
       "BANK 1 4 4 CONS 1408.40 8.68 0 0 FXYE", 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.header);
    file_header h;
    std::string text = std::string(row.header) + "\n1 2\n";
    read(text, 0, h);
    EXPECT_EQ(unit_of(h), row.unit);
    EXPECT_EQ(h.states_wavelength, row.wavelength != 0);
    if (row.wavelength != 0) {
      EXPECT_NEAR(h.wavelength_A, row.wavelength, 1e-12);
    }
  }
}

// A bank line read whole, NUL bytes and all: still GSAS's, still refused by its own words.
TEST(file_header_test, bank_line_with_nul_bytes) {
  file_header h;
  const std::string text("Si\nBANK 1 2 2 C\0\0ONS\n1 2\n", 25);
  read(text, 0, h);
  EXPECT_TRUE(h.states_unit);
  EXPECT_FALSE(h.unit_known);
  EXPECT_EQ(unit_of(h), std::string("BANK 1 2 2 C\0\0ONS", 17));
}

TEST(file_header_test, checks_against_the_command_line) {
  const char* q_a = "# Wavelength: 4.066e-11 m\n# q_A^-1 I\n1 2\n";
  struct {
    const char* text;
    axis_unit unit;
    bool unit_switch;
    bool from_file;
    double value;
    bool kev;
    bool xye;
    const char* raised;  // "" for none, and then the choice:
    axis_unit chosen;
    bool sigma;
    double wavelength;
  } cases[] = {
      {q_a, axis_unit::q_A, false, true, 0, false, false, "", axis_unit::q_A, false, 0.4066},
      {q_a, axis_unit::q_A, false, false, 0.4067, false, false, "", axis_unit::q_A, false, 0.4067},
      {q_a, axis_unit::q_A, false, false, 30.49, true, false, "", axis_unit::q_A, false,
       12.398419843320026 / 30.49},
      {"# q_nm^-1 I\n1 2 3\n", axis_unit::q_A, false, false, 1.5, false, true, "", axis_unit::q_nm,
       true, 1.5},
      {"1 2\n", axis_unit::q_nm, true, false, 1.5, false, false, "", axis_unit::q_nm, false, 1.5},
      {"# 2th_deg I\n1 2 3 4\n", axis_unit::q_A, false, false, 1, false, false,
       " File scan.xy is in 2th_deg, not Q in 1/A or 1/nm: not converted", axis_unit::q_A, false,
       0},
      {"t\n2-Theta Angle (Degrees)\nIntensity\n1\n1 2\n", axis_unit::q_A, false, false, 1, false,
       false, " File scan.xy is in 2-Theta Angle (Degrees), not Q in 1/A or 1/nm: not converted",
       axis_unit::q_A, false, 0},
      {"# d*2_A^-2 I\n1 2\n", axis_unit::q_A, false, false, 1, false, false,
       " File scan.xy is in d*2_A^-2, not Q in 1/A or 1/nm: not converted", axis_unit::q_A, false,
       0},
      {q_a, axis_unit::q_nm, true, false, 0.4066, false, false,
       " File scan.xy is in q_A^-1, not q_nm^-1 as the command line says: not converted",
       axis_unit::q_A, false, 0},
      {"# words\n", axis_unit::q_A, false, false, 1, false, false,
       " File scan.xy has no data lines: not converted", axis_unit::q_A, false, 0},
      {"1 2 3 4\n", axis_unit::q_A, false, false, 1, false, false,
       " File scan.xy has 4 values a line, not 2 or 3: not converted", axis_unit::q_A, false, 0},
      {"1 2\n3 4\n5 6 7\n", axis_unit::q_A, false, false, 1, false, false,
       " Column count changes in file scan.xy at line 3: 3 values, 2 before", axis_unit::q_A, false,
       0},
      {"1 2\n", axis_unit::q_A, false, false, 1, false, true,
       " File scan.xy has 2 values a line, no sigma for -xye: not converted", axis_unit::q_A, false,
       0},
      {"1 2\n", axis_unit::q_A, false, true, 0, false, false,
       " File scan.xy states no wavelength: give it on the command line", axis_unit::q_A, false, 0},
      {q_a, axis_unit::q_A, false, false, 0.4069, false, false,
       " Wavelength 0.4069 A differs from 0.4066 A in file scan.xy: not converted", axis_unit::q_A,
       false, 0},
      {q_a, axis_unit::q_A, false, false, 30, true, false,
       " Energy 30 keV differs from 30.4929 keV in file scan.xy: not converted", axis_unit::q_A,
       false, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    file_header h;
    std::string text = row.text;
    read(text, 0, h);
    header_choice choice;
    std::string raised = raised_text([&] {
      choice = check_file_header(h, "scan.xy", row.unit, row.unit_switch, row.from_file, row.value,
                                 row.kev, row.xye);
    });
    if (*row.raised != 0) {
      EXPECT_EQ(raised, row.raised);
      continue;
    }
    EXPECT_EQ(raised, "<nothing raised>");
    EXPECT_EQ(choice.unit, row.chosen);
    EXPECT_EQ(choice.sigma, row.sigma);
    EXPECT_NEAR(choice.wavelength_A, row.wavelength, 1e-12);
  }
}

TEST(file_header_test, output_header_read_back_as_converted) {
  struct {
    const char* input;
    double wavelength;
    bool corrected;
    bool sigma;
    const char* output;
  } cases[] = {
      {"# == pyFAI calibration ==\n# Wavelength: 4.066e-11 m\n#        q_A^-1             I\n"
       "0.5 2\n",
       0.4066, true, false,
       "# == pyFAI calibration ==\n# Wavelength: 4.066e-11 m\n#        q_A^-1             I\n"
       "# ravelmap 1.1.0 converted scans/x.dat from q_A^-1 at wavelength 0.4066 A, with -correct\n"
       "#  2th_deg  I\n"},
      {"x.edf\r\nQ (Inverse Nanometres)\nIntensity\n2\n1 2 0.5\n", 0.41328066, false, true,
       "# x.edf\n# Q (Inverse Nanometres)\n# Intensity\n# 2\n"
       "# ravelmap 1.1.0 converted scans/x.dat from q_nm^-1 at wavelength 0.41328066 A, without "
       "-correct\n#  2th_deg  I  sigma\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.input);
    file_header h;
    std::string input = row.input;
    read(input, 0, h);
    string_out out;
    append_output_header(h, "ravelmap 1.1.0", "scans/x.dat", row.wavelength, h.unit, row.corrected,
                         axis_unit::two_theta_deg, row.sigma, out);
    EXPECT_EQ(out.text.c_str(), std::string(row.output));
    // A second run over the output refuses it.
    file_header again;
    std::string output = std::string(out.text.c_str()) + "10.5 2\n";
    read(output, 0, again);
    EXPECT_EQ(unit_of(again), "2th_deg=2th_deg");
    EXPECT_EQ(raised_text([&] { checked_unit(again, "x.dat.xy", axis_unit::q_A, false); }),
              " File x.dat.xy is in 2th_deg, not Q in 1/A or 1/nm: not converted");
  }
}
