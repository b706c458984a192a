#include "app/convert_file.h"

#include "convert/output_name.h"
#include "core/except_3.h"
#include "core/paths.h"
#include "input/file_reader.h"
#include "output/file_writer.h"
#include "output/replace_file.h"
#include "output/text_out.h"

namespace {

int64_t text_length(const prepared_file& f) { return f.reader->content.text.count - 1; }

// The file's own name, which titles a format's header.
const char* source_name(const prepared_file& f) { return f.input.data + name_start(f.input); }

}  // namespace

bool load_input(const sstring& dir, const sstring& name, const conversion& settings,
                prepared_file& f, int64_t max_bytes, int32_t threads) {
  f.input = dir;
  f.input.append(name.range());
  int32_t bits = settings.reader_bits();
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
  if (settings.whole_pattern()) {
    read_whole_pattern(*f.reader, text_length(f), settings, threads, f.pattern);
    return;
  }
  read_text_points(*f.reader, text_length(f), settings, threads, f.points);
}

void make_lines(const conversion& settings, prepared_file& f) {
  if (settings.whole_pattern())
    make_pattern_text(f.pattern, settings, source_name(f), f.lines);
  else
    make_all_lines(f.points, settings, text_length(f), f.lines);
  f.lines_made = true;
}

void write_output(const conversion& settings, int32_t threads, prepared_file& f) {
  if (lands_on_input(f.input, f.output, settings))
    raise_error("Output would replace its input", &f.reader->name);
  current_out().write_text("   Writing to file: ").write_string(f.output).write_text("\n");
  auto write_lines = [&](file_writer& writer) {
    if (f.lines_made)
      writer.write_through(f.lines.bytes.data, f.lines.bytes.count);
    else if (settings.whole_pattern())
      write_pattern_text(f.pattern, settings, source_name(f), threads, writer);
    else
      write_all_lines(f.points, settings, threads, writer);
  };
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
