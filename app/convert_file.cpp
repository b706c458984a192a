#include "app/convert_file.h"

#include <new>

#include "convert/output_name.h"
#include "convert/point_physics.h"
#include "core/except_3.h"
#include "core/format_buffers.h"
#include "core/ordered_work.h"
#include "input/file_reader.h"
#include "output/file_writer.h"
#include "output/replace_file.h"
#include "output/text_out.h"

namespace {

// Load: the whole input, its comments and skipped lines blanked out.
int32_t reader_bits(const conversion& settings) {
  // Inputs are only read: a write-protected data file converts.
  int32_t bits = open_on_create | load_on_open | strip_comments | read_only;
  if (settings.hash) bits |= hash_comments;
  // Line numbers of strict errors count the line feeds that blocks would blank.
  if (settings.strict) bits |= keep_lf;
  return bits;
}

int64_t text_length(const prepared_file& f) { return f.reader->content.text.count - 1; }

// The lines of piece i, from the values kept or from the text.
template <class sink>
void piece_lines(const conversion& settings, const point_physics& physics, prepared_file& f,
                 int32_t i, sink& out) {
  if (f.values.count > 0) {
    lines_from_values(f.values[i], settings.xye, f.scale, out);
    f.values[i].two_theta.release();
    f.values[i].intensity.release();
    f.values[i].sigma.release();
  } else {
    lines_from_text(f.pieces[i], settings, physics, f.scale, out);
  }
}

// The lines of all pieces into the writer: those made ahead, or made now, on up to `threads`
// threads while this one writes them in order.
void write_all_lines(file_writer& writer, const conversion& settings, int32_t threads,
                     prepared_file& f) {
  if (f.lines_made) {
    writer.write_through(f.lines.bytes.data, f.lines.bytes.count);
    return;
  }
  const point_physics physics(settings.wavelength, settings.from);
  int32_t n = f.pieces.count;
  if (threads <= 1 || n <= 1) {
    for (int32_t i = 0; i < n; ++i) piece_lines(settings, physics, f, i, writer);
    return;
  }
  const int32_t window = 2 * threads;
  // Slot i % window: made by any thread of the team, read by this one after its make.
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
          piece_lines(settings, physics, f, i, block);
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

}  // namespace

bool load_input(const sstring& dir, const sstring& name, const conversion& settings,
                prepared_file& f, int64_t max_bytes, int32_t threads) {
  f.input = dir;
  f.input.append(name.range());
  int32_t bits = reader_bits(settings);
  // Made closed, so that the size can be looked at before anything is read.
  f.reader.reset(new file_reader(f.input.range(), bits & ~open_on_create, settings.skip_lines));
  f.reader->mode_bits = bits;
  f.reader->load_threads = threads;
  if (f.reader->file_size() > max_bytes) {
    f.reader.reset();
    return false;
  }
  f.reader->open(raise_on_failure | report_on_failure);
  output_name(f.input, settings, f.output);
  return true;
}

void check_input(const conversion& settings, int32_t threads, prepared_file& f) {
  file_reader& reader = *f.reader;
  cut_pieces(reader.text, text_length(f), threads, f.pieces);
  f.scale = 1.0;
  if (!settings.correct && !settings.strict) return;
  const point_physics physics(settings.wavelength, settings.from);
  int32_t n = f.pieces.count;
  dyn_array<piece_faults> faults(n);
  if (settings.correct) f.values.resize(n);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1) if (n > 1)
  for (int32_t i = 0; i < n; ++i)
    read_piece_points(f.pieces[i], settings, physics, faults[i],
                      settings.correct ? &f.values[i] : nullptr);
  if (settings.strict) raise_first_fault(faults, reader, text_length(f));
  if (!settings.correct) return;
  // Point after point in text order, as one thread reading the file would add them up.
  rescale_sums sums;
  for (int32_t i = 0; i < n; ++i) {
    piece_values& v = f.values[i];
    for (int32_t j = 0; j < v.intensity.count; ++j)
      sums.add(v.two_theta[j], v.input_intensity[j], v.intensity[j]);
    v.input_intensity.release();
  }
  f.scale = sums.scale();
}

void make_lines(const conversion& settings, prepared_file& f) {
  const point_physics physics(settings.wavelength, settings.from);
  f.lines.clear();
  // About as many bytes out as in.
  f.lines.room(static_cast<int32_t>(text_length(f)) + g8_triple_line_room);
  for (int32_t i = 0; i < f.pieces.count; ++i) piece_lines(settings, physics, f, i, f.lines);
  f.lines_made = true;
}

void write_output(const conversion& settings, int32_t threads, prepared_file& f) {
  if (lands_on_input(f.input, f.output, settings))
    raise_error("Output would replace its input", &f.reader->name);
  current_out().write_text("   Writing to file: ").write_string(f.output).write_text("\n");
  auto write_lines = [&](file_writer& writer) { write_all_lines(writer, settings, threads, f); };
  if (replaces_in_place(f.input, f.output, settings)) {
    replace_file(f.output, write_lines);
    return;
  }
  file_writer writer;
  writer.open_for_write(f.output.range());
  write_lines(writer);
  writer.finish();
}

void convert_file(const sstring& dir, const sstring& name, const conversion& settings,
                  int32_t threads) {
  prepared_file f;
  load_input(dir, name, settings, f, INT64_MAX, threads);
  check_input(settings, threads, f);
  write_output(settings, threads, f);
}
