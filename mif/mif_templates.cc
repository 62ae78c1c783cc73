#include "mif/mif_templates.h"

#include "core/companion.h"
#include "core/text_lines.h"

namespace sima2mif {

namespace {

// The whole text of the file at `path`, or nullopt when it cannot be
// opened. Read by lines (every line end kept as CR LF), so that a device
// or a damaged file meets the line reader's length limit.
std::optional<std::string> ReadTemplate(const std::string& path, Env* env) {
  LineReader reader(env);
  int err = 0;
  if (!reader.Open(path, &err)) return std::nullopt;
  std::string text;
  std::string_view line;
  while (reader.Next(&line)) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// A column block's template: its text, and where it was read when there.
std::optional<std::string> ReadColumns(Env* env, const std::string& exe_path, const char* ext,
                                       std::string* path) {
  const std::string found = FindCompanion(env, exe_path, ext);
  std::optional<std::string> text = ReadTemplate(found, env);
  if (text) *path = found;
  return text;
}

}  // namespace

MifTemplates LoadMifTemplates(Env* env, const std::string& exe_path) {
  MifTemplates t;
  t.ften_columns = ReadColumns(env, exe_path, ".Ft1", &t.ften_columns_path);
  t.ften_symbol = ReadTemplate(FindCompanion(env, exe_path, ".Ft2"), env);
  t.zten_columns = ReadColumns(env, exe_path, ".Zt1", &t.zten_columns_path);
  t.zten_symbol = ReadTemplate(FindCompanion(env, exe_path, ".Zt2"), env);
  t.fude_columns = ReadColumns(env, exe_path, ".Fu1", &t.fude_columns_path);
  t.fude_styles = ReadTemplate(FindCompanion(env, exe_path, ".Fu2"), env);
  return t;
}

}  // namespace sima2mif
