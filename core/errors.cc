#include "core/errors.h"

#include <cerrno>
#include <cstring>

#include "core/cp932.h"

namespace sima2mif {

namespace {

std::string Compose(const std::string& path, long line, const std::string& message) {
  std::string s;
  if (!path.empty()) {
    s = path;
    if (line > 0) s += ":" + std::to_string(line);
    s += ": ";
  }
  return s + message;
}

}  // namespace

ConvError::ConvError(std::string path, long line, std::string message)
    : std::runtime_error(Compose(path, line, message)),
      path_(std::move(path)),
      line_(line),
      message_(std::move(message)) {}

std::string SystemReason(int err) {
  const char* ja = nullptr;
  switch (err) {
    case ENOENT: ja = "ファイルまたはフォルダが見つかりません"; break;
    case EACCES:
    case EPERM: ja = "アクセスが拒否されました"; break;
    case EISDIR: ja = "フォルダです"; break;
    case ENOTDIR: ja = "パスの途中がフォルダではありません"; break;
    case ENOSPC: ja = "ディスクの空き領域が不足しています"; break;
    case EFBIG: ja = "ファイルが大きすぎます"; break;
    case EROFS: ja = "読み取り専用のファイルシステムです"; break;
    case ENAMETOOLONG: ja = "名前が長すぎます"; break;
    case EIO: ja = "入出力エラーが発生しました"; break;
    case EMFILE:
    case ENFILE: ja = "開いているファイルが多すぎます"; break;
    case EDQUOT: ja = "ディスク割り当てを超えました"; break;
    default: break;
  }
  std::string sys = std::strerror(err);
  if (ja == nullptr) return sys;
  return std::string(ja) + " (" + sys + ")";
}

std::string QuoteField(const std::string& cp932_bytes) {
  constexpr size_t kShown = 40;
  std::string_view bytes(cp932_bytes);
  bool cut = false;
  if (bytes.size() > kShown) {
    bytes = bytes.substr(0, Cp932CutLength(bytes, kShown));
    cut = true;
  }
  std::string s = "\"" + Cp932ToUtf8Lossy(bytes);
  if (cut) s += "…";
  return s + "\"";
}

}  // namespace sima2mif
