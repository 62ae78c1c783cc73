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

}  // namespace

MifTemplates LoadMifTemplates(Env* env, const std::string& exe_path) {
  MifTemplates t;
  t.ften_columns = ReadTemplate(FindCompanion(env, exe_path, ".Ft1"), env);
  t.ften_symbol = ReadTemplate(FindCompanion(env, exe_path, ".Ft2"), env);
  t.zten_columns = ReadTemplate(FindCompanion(env, exe_path, ".Zt1"), env);
  t.zten_symbol = ReadTemplate(FindCompanion(env, exe_path, ".Zt2"), env);
  t.fude_columns = ReadTemplate(FindCompanion(env, exe_path, ".Fu1"), env);
  t.fude_styles = ReadTemplate(FindCompanion(env, exe_path, ".Fu2"), env);
  return t;
}

}  // namespace sima2mif
