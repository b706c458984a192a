#include "app/command.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/convert_file.h"
#include "app/convert_list.h"
#include "app/list_files.h"
#include "convert/listed_inputs.h"
#include "convert/axis_unit.h"
#include "convert/output_format.h"
#include "convert/point_physics.h"
#include "core/dyn_array.h"
#include "core/except_3.h"
#include "core/paths.h"
#include "core/sstring.h"
#include "core/thread_count.h"
#include "input/number_text.h"
#include "output/text_out.h"
#include "platform/file_system.h"

namespace {

// What each switch does, for --help; the README and the man page say the same.
const char* const switch_help =
    " -correct         multiply I by (4pi/lambda) cos(theta), keeping the sum of |I|\n"
    " -remove-old-ext  replace the input's extension by .xy instead of appending .xy\n"
    " -hash            '#' starts a comment that runs to the end of its line, as ' does\n"
    " -skip N          ignore the first N lines of every input (a Fit2D .chi has 4)\n"
    " -xye             read Q, intensity, sigma in threes and write 2theta, intensity, sigma\n"
    " -kev             the wavelength argument is the photon energy in keV\n"
    " -nm              Q is in 1/nm (the wavelength stays in Angstrom)\n"
    " -out DIR         write the outputs into the existing folder DIR\n"
    " -strict          stop at words, cut points, Q without an angle, no match, bad wavelength\n"
    " -from UNIT       the input's axis: q_A^-1 (the default), q_nm^-1, 2th_deg, 2th_rad, d_A\n"
    " -to UNIT         the output's axis: 2th_deg (the default), 2th_rad, q_A^-1, q_nm^-1, d_A\n"
    " -to-wavelength L write 2theta at the wavelength L in Angstrom instead\n"
    " -step S          resample onto a constant step S of the output axis\n"
    " -format NAME     write xy (the default), xye, fxye (GSAS), cif or fullprof\n"
    " -sigma-sqrt      take sigma = sqrt(|I|) for input without sigma\n"
    " -auto            read each file's header: columns, unit, wavelength (WAVELENGTH: file)\n"
    " --help           show this text (also -h)\n"
    " --version        show the version\n";

// The last line of the usage shown after a mistake.
const char* const help_hint = "ravelmap --help lists every switch\n";

// The usage, then why the command line was refused; exit code 1.
[[noreturn]] void refuse(const sstring& usage, const char* why, const char* what = "") {
  current_out().write_string(usage).write_text("\n\n").write_text(why).write_text(what);
  current_out().end_line();
  current_out().write_text(help_hint);
  std::exit(1);
}

// N of -skip: digits only; more lines than any file holds are as good as all of them.
bool read_line_count(const char* text, int32_t& count) {
  if (*text == 0) return false;
  int64_t n = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) n = INT32_MAX;
  }
  count = static_cast<int32_t>(n);
  return true;
}

bool positive_number(const char* text) {
  double value = 0;
  return read_whole_number(text, value) && value > 0 && std::isfinite(value);
}

// The value of a switch that takes a positive number; false when it is missing or none.
bool positive_value(int argc, char** argv, int i, double& value) {
  return i + 1 < argc && read_whole_number(argv[i + 1], value) && value > 0 && std::isfinite(value);
}

bool is_two_theta(axis_unit unit) {
  return unit == axis_unit::two_theta_deg || unit == axis_unit::two_theta_rad;
}

}  // namespace

command_line read_command_line(int argc, char** argv) {
  const char* const usage_body =
      "Usage:\n\n   ravelmap #wavelength \\some-directory\\*.xy\n\n -correct -remove-old-ext";
  sstring usage("\n*** Error ***\n\n");
  usage.append(usage_body);
  if (argc == 2 && (c_str_equal(argv[1], "--help") || c_str_equal(argv[1], "-h"))) {
    // The usage without its error heading: nothing went wrong.
    current_out().write_text(usage_body).write_text("\n\n").write_text(switch_help);
    std::exit(0);
  }
  if (argc == 2 && c_str_equal(argv[1], "--version")) {
    current_out().write_text("ravelmap " RAVELMAP_VERSION "\n");
    std::exit(0);
  }
  if (argc < 3) {
    current_out().write_string(usage).write_text("\n\n").write_text(help_hint);
    std::exit(1);
  }
  command_line command;
  command.wavelength = argv[1];
  command.pattern = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (c_str_equal(argv[i], "-correct")) {
      command.settings.correct = true;
    } else if (c_str_equal(argv[i], "-remove-old-ext")) {
      command.settings.remove_old_ext = true;
    } else if (c_str_equal(argv[i], "-hash")) {
      command.settings.hash = true;
    } else if (c_str_equal(argv[i], "-xye")) {
      command.settings.xye = true;
    } else if (c_str_equal(argv[i], "-kev")) {
      command.kev = true;
    } else if (c_str_equal(argv[i], "-nm")) {
      command.settings.from = axis_unit::q_nm;
      command.settings.from_chosen = true;
    } else if (c_str_equal(argv[i], "-strict")) {
      command.settings.strict = true;
    } else if (c_str_equal(argv[i], "-skip")) {
      if (i + 1 == argc || !read_line_count(argv[i + 1], command.settings.skip_lines))
        refuse(usage, "Switch -skip needs a whole number of lines, 0 or more");
      ++i;
    } else if (c_str_equal(argv[i], "-out")) {
      // Checked here, so that a mistyped folder is found before anything is listed or written.
      if (i + 1 == argc || !platform::is_directory(argv[i + 1]))
        refuse(usage, "Switch -out needs an existing folder");
      command.settings.set_out_dir(argv[++i]);
    } else if (c_str_equal(argv[i], "-from")) {
      if (i + 1 == argc || !axis_unit_of_name(argv[i + 1], command.settings.from))
        refuse(usage, "Switch -from needs a unit: q_A^-1, q_nm^-1, 2th_deg, 2th_rad or d_A");
      command.settings.from_chosen = true;
      ++i;
    } else if (c_str_equal(argv[i], "-to")) {
      if (i + 1 == argc || !axis_unit_of_name(argv[i + 1], command.settings.to))
        refuse(usage, "Switch -to needs a unit: q_A^-1, q_nm^-1, 2th_deg, 2th_rad or d_A");
      ++i;
    } else if (c_str_equal(argv[i], "-to-wavelength")) {
      if (!positive_value(argc, argv, i, command.settings.to_wavelength))
        refuse(usage, "Switch -to-wavelength needs a positive wavelength in Angstrom");
      ++i;
    } else if (c_str_equal(argv[i], "-step")) {
      if (!positive_value(argc, argv, i, command.settings.step))
        refuse(usage, "Switch -step needs a step above zero");
      ++i;
    } else if (c_str_equal(argv[i], "-format")) {
      if (i + 1 == argc || !output_format_of_name(argv[i + 1], command.settings.format))
        refuse(usage, "Switch -format needs a format: xy, xye, fxye, cif or fullprof");
      ++i;
    } else if (c_str_equal(argv[i], "-sigma-sqrt")) {
      command.settings.sigma_sqrt = true;
    } else if (c_str_equal(argv[i], "-auto")) {
      command.settings.auto_header = true;
    } else if (argv[i][0] != '-' && argv[i][0] != 0) {
      // Only what starts with '-' is a switch: the rest are the files a shell expanded.
      command.more_patterns.push_back(argv[i]);
    } else {
      refuse(usage, "Unknown switch ", argv[i]);
    }
  }
  // Each file's own wavelength is known only from its header.
  if (c_str_equal(command.wavelength, "file")) {
    if (!command.settings.auto_header)
      refuse(usage, "Wavelength file needs -auto, which reads each file's own");
    command.settings.wavelength_from_file = true;
  }
  // Switches that hold only together with the output axis, whichever order they came in.
  if (command.settings.to_wavelength > 0 && !is_two_theta(command.settings.to))
    refuse(usage, "Switch -to-wavelength needs a 2theta output (2th_deg or 2th_rad)");
  if (!output_format_takes_axis(command.settings.format, command.settings.to))
    refuse(usage, "Switch -format fxye needs a 2theta output");
  // An energy of 0, or one that is no number, has no wavelength.
  if (command.kev && !positive_number(command.wavelength))
    refuse(usage, "Switch -kev needs a positive energy in keV as the wavelength");
  return command;
}

namespace {

// With -strict, a pattern that lists nothing is a mistake.
void check_matched(const command_line& command, const sstring& pattern,
                   const dyn_array<sstring>& names) {
  if (!command.settings.strict || names.count != 0) return;
  sstring shown;
  remove_double_quotes(pattern, shown);
  system_separators(shown);
  raise_error("No file matches", &shown);
}

// Every pattern listed in argument order. One pattern gives its folder and names as listed;
// with more, each name carries its own pattern's folder.
void list_patterns(const command_line& command, dyn_array<sstring>& names, sstring& dir) {
  sstring pattern(command.pattern);
  list_files(pattern, names, dir, thread_count());
  check_matched(command, pattern, names);
  if (command.more_patterns.empty()) return;
  for (int32_t i = 0; i < names.count; ++i) {
    sstring path(dir);
    path.append(names[i].range());
    names[i] = path;
  }
  for (const char* more : command.more_patterns) {
    dyn_array<sstring> listed;
    sstring listed_dir;
    sstring text(more);
    list_files(text, listed, listed_dir, thread_count());
    check_matched(command, text, listed);
    for (int32_t i = 0; i < listed.count; ++i) {
      sstring* path = names.push_back();
      path->assign(listed_dir.range());
      path->append(listed[i].range());
    }
  }
  dir.assign("");
}

}  // namespace

void run_conversions(const command_line& command, void (*after_listing)()) {
  if (command.settings.strict && !command.kev && !command.settings.wavelength_from_file &&
      !positive_number(command.wavelength)) {
    sstring shown(command.wavelength);
    raise_error("Not a positive wavelength", &shown);
  }
  dyn_array<sstring> names;
  sstring dir;
  list_patterns(command, names, dir);
  if (after_listing != nullptr) after_listing();
  current_out().write_text("Processing\n");
  conversion settings = command.settings;
  // Read only now, after the listing, and not validated: text that is no number gives 0.
  settings.wavelength = std::atof(command.wavelength);
  settings.command_value = settings.wavelength;
  settings.kev = command.kev;
  if (command.kev) settings.wavelength = wavelength_of_energy(settings.wavelength);
  // The output folder may hold listed inputs too; none of them is replaced.
  std::unique_ptr<listed_inputs> listed;
  if (settings.out_dir.size() != 0) {
    listed.reset(new listed_inputs(dir, names));
    settings.listed = listed.get();
  }
  convert_files(dir, names, settings, thread_count());
}

int run_command(int argc, char** argv, void (*after_listing)()) {
  // Exit status 1 after any error, so that a script can tell a failed run from a good one.
  int status = 1;
  try {
    run_conversions(read_command_line(argc, argv), after_listing);
    status = 0;
  } catch (except_3* e) {
    current_out().write_text(e->text.data).end_line();
    delete e;
  } catch (...) {
    current_out().write_text("Error\n");
  }
  // A console that could not take the run's lines (a full disk behind a redirection) hides
  // what happened: that is a failure too.
  if (!platform::flush_console()) status = 1;
  return status;
}
