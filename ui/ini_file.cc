#include "ui/ini_file.h"

#include <optional>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "platform/env.h"

namespace sima2mif {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares two CP932 names, folding the case of single-byte ASCII letters
// only: the trail byte of a double-byte character can fall on an ASCII
// letter and must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    unsigned char c = static_cast<unsigned char>(a[i]);
    if (IsCp932LeadByte(c) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      i += 2;
    } else {
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
      ++i;
    }
  }
  return true;
}

// Position of the last single-byte ']' in `s` (not a trail byte), or npos.
size_t LastCloseBracket(std::string_view s) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsCp932LeadByte(c) && i + 1 < s.size()) {
      i += 2;
      continue;
    }
    if (s[i] == ']') found = i;
    ++i;
  }
  return found;
}

enum class Kind { kBlank, kSection, kKey, kOther };

// One line of the profile text. Offsets are into the whole text.
struct Line {
  size_t begin = 0;        // first byte of the line
  size_t content_end = 0;  // first byte of its line end
  size_t end = 0;          // first byte after its line end
  Kind kind = Kind::kOther;
  std::string_view name;   // section or key name, trimmed
  size_t value_begin = 0;  // key lines: the value's first byte (after blanks)
  size_t value_end = 0;    // key lines: after the value's last non-blank byte
};

// Splits at CR LF, CR or LF (as every text file of the program) and
// classifies each line.
std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
  size_t p = 0;
  while (p < text.size()) {
    Line line;
    line.begin = p;
    size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    line.content_end = e;
    if (e < text.size()) {
      ++e;
      if (text[e - 1] == '\r' && e < text.size() && text[e] == '\n') ++e;
    }
    line.end = e;
    p = e;

    std::string_view content = text.substr(line.begin, line.content_end - line.begin);
    std::string_view trimmed = Trim(content);
    size_t trimmed_begin = line.begin + static_cast<size_t>(trimmed.data() - content.data());
    if (trimmed.empty()) {
      line.kind = Kind::kBlank;
    } else if (trimmed.front() == '[' && LastCloseBracket(trimmed) != std::string_view::npos) {
      line.kind = Kind::kSection;
      line.name = Trim(trimmed.substr(1, LastCloseBracket(trimmed) - 1));
    } else if (size_t eq = trimmed.find('='); eq != std::string_view::npos) {
      // '=' (0x3D) is never the trail byte of a double-byte character.
      line.kind = Kind::kKey;
      line.name = Trim(trimmed.substr(0, eq));
      size_t v = trimmed_begin + eq + 1;
      size_t v_end = trimmed_begin + trimmed.size();
      while (v < v_end && IsBlank(text[v])) ++v;
      line.value_begin = v;
      line.value_end = v_end;
    }
    lines.push_back(line);
  }
  return lines;
}

struct Found {
  std::optional<size_t> section;  // index of the section line
  size_t section_end = 0;         // index after the section's last line
  std::optional<size_t> key;      // index of the key line
};

Found Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Found f;
  std::string_view want_section = Trim(section);
  std::string_view want_key = Trim(key);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::kSection && SameName(lines[i].name, want_section)) {
      f.section = i;
      break;
    }
  }
  if (!f.section) return f;
  size_t i = *f.section + 1;
  for (; i < lines.size() && lines[i].kind != Kind::kSection; ++i) {
    if (!f.key && lines[i].kind == Kind::kKey && SameName(lines[i].name, want_key)) f.key = i;
  }
  f.section_end = i;
  return f;
}

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back())) return true;
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
         value.back() == value.front();
}

std::string Encoded(std::string_view value) {
  std::string v(value);
  if (NeedsQuotes(value)) v = "\"" + v + "\"";
  return v;
}

[[noreturn]] void WriteFailed(const std::string& path, int err) {
  throw ConvError(path, 0, "設定ファイルを書き込めません: " + SystemReason(err));
}

// Writes `text` to a new file beside `target` and renames it over
// `target`. Returns false with *err set when that is not possible; the
// target is then untouched.
bool ReplaceByRename(Env& env, const std::string& target, const std::string& text,
                     uint32_t mode, int* err) {
  std::string temp;
  FileHandle handle = kNoFile;
  *err = env.CreateTemp(target + ".tmp-", mode, &temp, &handle);
  if (*err != 0) return false;
  File file(&env, handle);
  *err = env.Write(file.get(), text.data(), text.size());
  if (*err == 0) *err = env.Sync(file.get());
  if (int close_err = file.Close(); *err == 0) *err = close_err;
  if (*err == 0) *err = env.Rename(temp, target);
  if (*err != 0) env.Remove(temp);
  return *err == 0;
}

// Overwrites the existing, writable file `target` in place. Its old bytes
// are read first; when the new ones cannot all be written (a full disk),
// the old ones are put back where they were, so that a failure leaves the
// file as it was.
bool RewriteInPlace(Env& env, const std::string& target, const std::string& text, int* err) {
  std::string old;
  *err = env.ReadFileToString(target, &old);
  if (*err != 0) return false;
  FileHandle handle = kNoFile;
  *err = env.OpenReadWrite(target, &handle);
  if (*err != 0) return false;
  File file(&env, handle);
  *err = env.WriteAt(file.get(), text.data(), text.size(), 0);
  if (*err == 0) *err = env.Truncate(file.get(), text.size());
  if (*err == 0) *err = env.Sync(file.get());
  if (*err != 0) {
    // The blocks of the old bytes are still the file's own, so writing
    // them back needs no new space.
    if (env.WriteAt(file.get(), old.data(), old.size(), 0) == 0) {
      env.Truncate(file.get(), old.size());
    }
  }
  if (int close_err = file.Close(); *err == 0) *err = close_err;
  return *err == 0;
}

}  // namespace

std::string IniGet(std::string_view text, std::string_view section, std::string_view key,
                   std::string_view def) {
  std::vector<Line> lines = Parse(text);
  Found f = Find(lines, section, key);
  if (!f.key) return std::string(def);
  const Line& line = lines[*f.key];
  std::string_view value = text.substr(line.value_begin, line.value_end - line.value_begin);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

void IniSet(std::string* text, std::string_view section, std::string_view key,
            std::string_view value) {
  std::vector<Line> lines = Parse(*text);
  Found f = Find(lines, section, key);
  const std::string v = Encoded(value);
  if (f.key) {
    const Line& line = lines[*f.key];
    // The old value goes with the blanks after it.
    text->replace(line.value_begin, line.content_end - line.value_begin, v);
    return;
  }
  const std::string entry = std::string(Trim(key)) + "=" + v + "\r\n";
  if (f.section) {
    // After the section's last entry: trailing blank lines and comments
    // (lines beginning with ';') stay with whatever follows.
    size_t after = *f.section;
    for (size_t i = *f.section + 1; i < f.section_end; ++i) {
      if (lines[i].kind == Kind::kBlank) continue;
      std::string_view content = Trim(std::string_view(*text).substr(
          lines[i].begin, lines[i].content_end - lines[i].begin));
      if (content.front() == ';') continue;
      after = i;
    }
    const Line& line = lines[after];
    if (line.content_end == line.end) {  // the last line, without a line end
      text->insert(line.end, "\r\n" + entry);
    } else {
      text->insert(line.end, entry);
    }
    return;
  }
  if (!text->empty() && text->back() != '\n' && text->back() != '\r') text->append("\r\n");
  text->append("[" + std::string(Trim(section)) + "]\r\n" + entry);
}

bool IniReadFile(Env* env, const std::string& path, std::string* text, int* err) {
  *err = env->ReadFileToString(path, text);
  if (*err == 0) return true;
  text->clear();
  return KindOf(*err) == ErrorKind::kNotFound;  // a missing file reads as empty
}

void IniWriteFile(Env* env_ptr, const std::string& path, const std::string& text) {
  Env& env = *env_ptr;
  if (path.empty()) WriteFailed(path, CodeOf(ErrorKind::kNotFound));
  // Write through a symbolic link to the file it names.
  std::string target = path;
  FileInfo link;
  if (env.Stat(path, false, &link) == 0 && link.kind == FileKind::kSymlink) {
    std::string resolved;
    if (env.ResolvePath(path, &resolved) == 0) target = resolved;
  }

  FileInfo st;
  const int stat_err = env.Stat(target, true, &st);
  const bool exists = stat_err == 0;
  if (!exists && KindOf(stat_err) != ErrorKind::kNotFound) WriteFailed(path, stat_err);
  const int denied = CodeOf(ErrorKind::kAccessDenied);
  if (exists) {
    if (st.kind == FileKind::kDirectory) WriteFailed(path, CodeOf(ErrorKind::kIsDirectory));
    if (!st.any_write || env.CheckWritable(target) != 0) WriteFailed(path, denied);
  }

  std::string folder = DirectoryPart(target);
  if (folder.empty()) folder = ".";
  FileInfo dst;
  if (int err = env.Stat(folder, true, &dst)) WriteFailed(path, err);
  const bool folder_writable = dst.any_write;
  if (!exists && !folder_writable) WriteFailed(path, denied);

  const uint32_t mode = exists ? st.mode : DefaultFileMode();

  int err = 0;
  if (folder_writable && ReplaceByRename(env, target, text, mode, &err)) return;
  if (!exists) WriteFailed(path, err);
  const ErrorKind kind = KindOf(err);
  if (err != 0 && kind != ErrorKind::kAccessDenied && kind != ErrorKind::kReadOnly) {
    WriteFailed(path, err);
  }
  if (!RewriteInPlace(env, target, text, &err)) WriteFailed(path, err);
}

}  // namespace sima2mif
