// Arbitrary bytes (each one UTF-16 unit) as a path given to the Windows
// file APIs, in one of a few current directories chosen by the first
// byte. The full path must be full and clean by the rules of the system
// (a root, no "/", no empty name, no "." or ".."), and the system form
// must be the path itself exactly when path and full path are short, else
// the full path behind "\\?\" or "\\?\UNC\".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win32/long_path.h"

using namespace sima2mif::win32;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool IsDevice(const std::wstring& p) {
  return StartsWith(p, L"\\\\?\\") || StartsWith(p, L"\\\\.\\");
}

// The length of the root of a clean full path, 0 if it has none.
size_t RootOf(const std::wstring& full) {
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return 3;
  if (StartsWith(full, L"\\\\")) {
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos) return full.size();
    size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::wstring deep = L"C:\\" + std::wstring(120, L'd') + L"\\" + std::wstring(120, L'e');
  const std::wstring cwds[] = {L"C:\\w", L"\\\\srv\\share\\w", L"C:", deep};
  const std::wstring& cwd = cwds[data[0] % 4];
  std::wstring path;
  for (size_t i = 1; i < size; ++i) path += static_cast<wchar_t>(data[i]);

  const std::wstring full = FullPath(path, cwd);
  const std::wstring system = SystemPath(path, cwd);
  if (path.empty() || IsDevice(path)) {
    Check(system == path);
    return 0;
  }
  // The full path: a root, then clean names.
  const size_t root = RootOf(full);
  Check(root > 0);
  Check(full.find(L'/') == std::wstring::npos);
  size_t at = root;
  while (at < full.size()) {
    size_t end = full.find(L'\\', at);
    if (end == std::wstring::npos) end = full.size();
    const std::wstring name = full.substr(at, end - at);
    Check(!name.empty() && name != L"." && name != L"..");
    at = end + 1;
  }
  // The system form.
  const bool is_short = path.size() < kLongPathFrom && full.size() < kLongPathFrom;
  if (is_short) {
    Check(system == path);
  } else if (StartsWith(full, L"\\\\")) {
    Check(system == L"\\\\?\\UNC\\" + full.substr(2));
  } else {
    Check(system == L"\\\\?\\" + full);
  }
  return 0;
}
