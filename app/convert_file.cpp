#include "app/convert_file.h"

#include <cctype>
#include <cmath>
#include <new>

#include "core/char_set.h"
#include "core/except_3.h"
#include "core/format_buffers.h"
#include "core/ordered_work.h"
#include "core/paths.h"
#include "input/file_reader.h"
#include "output/file_writer.h"
#include "output/text_out.h"
#include "platform/file_system.h"
#include "platform/signals.h"

run_values::run_values(double wavelength, bool correct_flag, bool remove_ext_flag)
    : k(wavelength * 0.07957747154594776),
      k_inv(1.0 / k),
      correct(correct_flag),
      remove_old_ext(remove_ext_flag) {}

namespace {

// Load: the whole input, its comments and skipped lines blanked out.
int32_t reader_bits(const run_values& run) {
  // Inputs are only read: a write-protected data file converts.
  int32_t bits = open_on_create | load_on_open | strip_comments | read_only;
  if (run.hash) bits |= hash_comments;
  // Line numbers of strict errors count the line feeds that blocks would blank.
  if (run.strict) bits |= keep_lf;
  return bits;
}

// The line of the loaded text that holds position `at`, from 1.
int32_t line_at(const char* text, int64_t at) {
  int32_t line = 1;
  for (int64_t i = 0; i < at; ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// " CAUSE [WHAT] in file NAME at line L", NAME as opened.
[[noreturn]] void raise_in_file(const char* cause, const sstring* what, file_reader& reader,
                                int64_t at) {
  except_3* e = nullptr;
  new_except(e);
  add_piece(e, cause);
  if (what != nullptr) add_piece(e, *what);
  add_piece(e, "in file");
  add_piece(e, reader.name);
  add_piece(e, "at line");
  add_piece(e, format_int("%d", line_at(reader.text, at)));
  throw e;
}

}  // namespace

bool same_name(const sstring& a, const sstring& b) {
  // Windows file names ignore case: "A.XY" made into "A.xy" is still the input.
  int32_t n = a.size();
  if (n != b.size()) return false;
  for (int32_t i = 0; i < n; ++i) {
    char p = a.data[i] == '/' ? '\\' : a.data[i];
    char q = b.data[i] == '/' ? '\\' : b.data[i];
    if (std::tolower(static_cast<unsigned char>(p)) != std::tolower(static_cast<unsigned char>(q)))
      return false;
  }
  return true;
}

namespace {

// The lines of piece i, from the values kept or from the text.
template <class sink>
void put_lines(const run_values& run, prepared_file& f, int32_t i, sink& out) {
  if (f.values.count > 0) {
    put_kept_lines(f.values[i], run.xye, f.scale, out);
    f.values[i].two_theta.release();
    f.values[i].intensity.release();
    f.values[i].sigma.release();
  } else {
    put_piece_lines(f.pieces[i], run, f.scale, out);
  }
}

// The lines of all pieces into the writer: those made ahead, or made now, on up to `threads`
// threads while this one writes them in order.
void fill(file_writer& writer, const run_values& run, int32_t threads, prepared_file& f) {
  if (f.lines_made) {
    writer.write_through(f.lines.bytes.data, f.lines.bytes.count);
    return;
  }
  int32_t n = f.pieces.count;
  if (threads <= 1 || n <= 1) {
    for (int32_t i = 0; i < n; ++i) put_lines(run, f, i, writer);
    return;
  }
  const int32_t window = 2 * threads;
  dyn_array<text_block> blocks(window);
  dyn_array<bool> failed(window);
  for (int32_t s = 0; s < window; ++s) failed[s] = false;
  except_3* error = nullptr;
  ordered_work(
      n, threads, window,
      [&](int32_t i) {
        text_block& block = blocks[i % window];
        block.clear();
        try {
          block.room(static_cast<int32_t>(f.pieces[i].end - f.pieces[i].begin) * 5 / 4 + 256);
          put_lines(run, f, i, block);
          failed[i % window] = false;
        } catch (...) {
          failed[i % window] = true;
        }
      },
      [&](int32_t i) {
        if (failed[i % window]) return false;
        try {
          const text_block& block = blocks[i % window];
          writer.write_through(block.bytes.data, block.bytes.count);
          return true;
        } catch (except_3* e) {
          error = e;
          return false;
        }
      });
  if (error != nullptr) throw error;
  for (int32_t s = 0; s < window; ++s)
    if (failed[s]) throw std::bad_alloc();
}

// The output replaces the input: write a new file beside it and rename it over the input only
// once it is complete and closed, so a failure leaves the old data as it was. The new file has a
// short name of its own, made exclusively, so that two runs on one file, an existing file or a
// long input name cannot spoil it; it gets the input's permission bits. A symbolic link stays a
// link: the file it points to is the one replaced.
void replace_in_place(const run_values& run, int32_t threads, prepared_file& f) {
  const sstring& output = f.output;
  // Errors name the file as every other error does: as it was opened, with backslashes.
  sstring shown(output);
  dos_separators(shown);
  // A link that another user planted is not followed, nor replaced by the new file.
  if (platform::foreign_link(output.data)) raise_error("Cannot open file", &shown);
  char target[4096];
  sstring replaced(platform::link_target(output.data, target, sizeof target) ? target
                                                                             : output.data);
  if (!platform::is_writable(replaced.data)) raise_error("Cannot open file", &shown);
  sstring aside;
  dir_part(replaced, aside);
  aside.append("~rvm-XXXXXX");
  if (!platform::create_unique_file(aside.data)) raise_error("Cannot open file", &shown);
  // Removed by an interrupt until it has replaced the input or been removed.
  platform::held_side_file held(aside.data);
  file_writer writer;
  bool opened = false;
  try {
    writer.open_for_write(aside.range());
    opened = true;
    fill(writer, run, threads, f);
    writer.finish();
  } catch (except_3* e) {
    delete e;
    writer.close();
    platform::remove_file(aside.data);
    raise_error(opened ? "Cannot write file" : "Cannot open file", &shown);
  }
  platform::copy_permissions(replaced.data, aside.data);
  if (platform::rename_file(aside.data, replaced.data) != 0) {
    platform::remove_file(aside.data);
    raise_error("Cannot write file", &shown);
  }
}

int64_t text_length(const prepared_file& f) { return f.reader->content.text.count - 1; }

}  // namespace

void output_name(const sstring& input, const run_values& run, sstring& output) {
  if (run.out_dir.size() == 0) {
    output = input;
  } else {
    substring(output, input, name_start(input), input.size() - 1);
  }
  if (run.remove_old_ext)
    change_name_ext(output);
  else
    output.append(".xy");
  if (run.out_dir.size() == 0) return;
  sstring in_folder(run.out_dir);
  in_folder.append(output.range());
  output = in_folder;
}

bool load_input(const sstring& dir, const sstring& name, const run_values& run, prepared_file& f,
                int64_t most, int32_t threads) {
  f.input = dir;
  f.input.append(name.range());
  int32_t bits = reader_bits(run);
  // Made closed, so that the size can be looked at before anything is read.
  f.reader.reset(new file_reader(f.input.range(), bits & ~open_on_create, run.skip_lines));
  f.reader->mode_bits = bits;
  f.reader->load_threads = threads;
  if (f.reader->file_size() > most) {
    f.reader.reset();
    return false;
  }
  f.reader->open(raise_on_failure | report_on_failure);
  output_name(f.input, run, f.output);
  return true;
}

void check_input(const run_values& run, int32_t threads, prepared_file& f) {
  file_reader& reader = *f.reader;
  cut_pieces(reader.text, text_length(f), threads, f.pieces);
  f.scale = 1.0;
  if (!run.correct && !run.strict) return;
  int32_t n = f.pieces.count;
  dyn_array<piece_check> checks(n);
  if (run.correct) f.values.resize(n);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) if (n > 1)
  for (int32_t i = 0; i < n; ++i)
    check_piece(f.pieces[i], run, checks[i], run.correct ? &f.values[i] : nullptr);
  if (run.strict) {
    for (int32_t i = 0; i < n; ++i)
      if (checks[i].word != nullptr) {
        const char* word = checks[i].word;
        sstring shown(str_range(word, find_token_end(word)));
        raise_in_file("Not a number", &shown, reader, word - reader.text);
      }
    if (checks[n - 1].cut_short) {
      // The line of the last value read.
      int64_t last = text_length(f);
      while (last > 0 && white_set().has(static_cast<unsigned char>(reader.text[last - 1]))) --last;
      raise_in_file("Incomplete last point", nullptr, reader, last > 0 ? last - 1 : 0);
    }
    for (int32_t i = 0; i < n; ++i)
      if (checks[i].no_angle != nullptr) {
        const char* q = checks[i].no_angle;
        sstring shown(str_range(q, find_token_end(q)));
        raise_in_file("No angle for Q", &shown, reader, q - reader.text);
      }
  }
  if (!run.correct) return;
  // Point after point in text order, as one thread reading the file would add them up.
  double s1 = 0;
  double s2 = 0;
  for (int32_t i = 0; i < n; ++i) {
    piece_values& v = f.values[i];
    for (int32_t j = 0; j < v.intensity.count; ++j) {
      // Both sums run over the points that have an angle: one Q beyond 4π/λ would otherwise
      // make them not-a-number and take every intensity of the file with it. A point without
      // an angle still gets not-a-number, from its cosine.
      if (std::isnan(v.two_theta[j])) continue;
      s1 += v.input_intensity[j];
      s2 += std::fabs(v.intensity[j]);
    }
    v.input_intensity.release();
  }
  double divisor = s2 >= 0 && s2 <= 1e-100 ? 1e-100 : s2;
  f.scale = s1 / divisor;
}

void make_lines(const run_values& run, prepared_file& f) {
  f.lines.clear();
  // About as many bytes out as in.
  f.lines.room(static_cast<int32_t>(text_length(f)) + g8_triple_line_room);
  for (int32_t i = 0; i < f.pieces.count; ++i) put_lines(run, f, i, f.lines);
  f.lines_made = true;
}

void write_output(const run_values& run, int32_t threads, prepared_file& f) {
  // The output folder is for new files: one that is the input itself is refused.
  if (run.out_dir.size() != 0 && platform::same_file(f.output.data, f.input.data))
    raise_error("Output would replace its input", &f.reader->name);
  current_out().write_text("   Writing to file: ").write_string(f.output).write_text("\n");
  if (run.out_dir.size() == 0 && same_name(f.output, f.input)) {
    replace_in_place(run, threads, f);
    return;
  }
  file_writer writer;
  writer.open_for_write(f.output.range());
  fill(writer, run, threads, f);
  writer.finish();
}

void convert_file(const sstring& dir, const sstring& name, const run_values& run, int32_t threads) {
  prepared_file f;
  load_input(dir, name, run, f, INT64_MAX, threads);
  check_input(run, threads, f);
  write_output(run, threads, f);
}
