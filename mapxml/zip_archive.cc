/*
 * Serves ZIP members through libzip, from a file read by a callback or from bytes held in memory.
 * Both ways of opening end in ListMembers, which fills the sorted list that callers pick members
 * from. A full read checks the stated sizes first and then inflates in ReadUpTo; a look at the
 * head goes to ReadUpTo directly. A failed system read is noted in the Impl by the callback, so
 * that a later libzip error can be reported as that failure. Every failure leaves as a ConvError.
 */
#include "mapxml/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cp932.h"
#include "core/errors.h"

namespace sima2mif {

namespace {

// libzip reads the archive file through this source: the platform's file
// calls, positioned reads, no stdio.
struct EnvFile {
  // Borrowed: it is used until libzip frees the source, so it must outlive the archive.
  Env* env;
  std::string path;
  FileHandle file = kNoFile;
  uint64_t size = 0;
  uint64_t offset = 0;
  zip_error_t error;
  int* read_error;  // the system's code of a failed read, for the message
};

// Answers libzip's source commands. A failure returns -1 with the cause left in f.error, which
// libzip then fetches with ZIP_SOURCE_ERROR.
zip_int64_t EnvFileCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  EnvFile& f = *static_cast<EnvFile*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      f.offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Clamped to the size found at opening: with size 100 and offset 90, a request for 64 bytes
      // becomes 10. At or past the end it is 0, which libzip takes as the end; the test also keeps
      // the unsigned subtraction from wrapping.
      const uint64_t want = std::min<uint64_t>(len, f.size > f.offset ? f.size - f.offset : 0);
      size_t done = 0;
      // ReadAt may give less than asked, so it is repeated. f.offset moves only after the loop, so
      // a failed read leaves the position as it was.
      while (done < want) {
        size_t got = 0;
        if (const int err = f.env->ReadAt(f.file, static_cast<char*>(data) + done,
                                          static_cast<size_t>(want - done), f.offset + done, &got)) {
          *f.read_error = err;
          zip_error_set(&f.error, ZIP_ER_READ, 0);
          return -1;
        }
        // The file ends before its size at opening; the bytes read so far are returned as a short
        // read.
        if (got == 0) break;
        done += got;
      }
      f.offset += done;
      return static_cast<zip_int64_t>(done);
    }
    // The handle stays open, since libzip may open the source again; ZIP_SOURCE_FREE closes it.
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &f.error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = f.size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f.error, data, len);
    // The last command: it ends the life of the state, so nothing may use f afterwards.
    case ZIP_SOURCE_FREE:
      f.env->Close(f.file);
      zip_error_fini(&f.error);
      delete &f;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(
          f.offset, f.size, data, len, &f.error);
      if (to < 0) return -1;
      f.offset = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(f.offset);
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
      zip_error_set(&f.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// libzip's errors in Japanese: those reading an archive can meet, and a
// general text with the code for the others.
std::string ZipReason(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return "ZIP ファイルではありません";
    case ZIP_ER_INCONS: return "ZIP ファイルの目録が壊れています";
    case ZIP_ER_MULTIDISK: return "複数のファイルに分けた ZIP には対応していません";
    case ZIP_ER_CRC: return "データが壊れています (CRC が一致しません)";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "データが壊れています (展開できません)";
    case ZIP_ER_EOF: return "ファイルが途中で終わっています";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return "読み込めません";
    case ZIP_ER_OPEN: return "開けません";
    case ZIP_ER_MEMORY: return "メモリが足りません";
    case ZIP_ER_COMPNOTSUPP: return "対応していない圧縮方式です";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "暗号化されているため読めません";
    case ZIP_ER_EXISTS: return "同じ名前のファイルが二つあります";
    case ZIP_ER_NOENT:
    case ZIP_ER_DELETED: return "目録にあるファイルが見つかりません";
    case ZIP_ER_INVAL:
    case ZIP_ER_INTERNAL:
    default: return "libzip のエラー " + std::to_string(zip_error_code_zip(error));
  }
}

[[noreturn]] void Fail(const std::string& display, const std::string& reason) {
  throw ConvError(display, 0, reason);
}

std::string ReadFailure(int err) { return "入力ファイルを読めません: " + SystemReason(err); }

// A member's name as UTF-8: names flagged UTF-8, and ASCII, pass; others
// were written in the system code page of Japanese Windows.
std::string MemberName(std::string_view raw) {
  // The bytes themselves decide, not the archive's UTF-8 flag.
  const std::string utf8 = IsValidUtf8(raw) ? std::string(raw) : Cp932ToUtf8Lossy(raw);
  // A control character (C0, DEL, C1) would reach the terminal as it is.
  std::string shown;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F, so both bytes are needed to tell. C2 85 is
    // shown as \x85, and the ++i below consumes its second byte; C2 A0 and above pass unchanged.
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : c;
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      shown += hex;
    } else {
      shown += utf8[i];
    }
  }
  return shown;
}

// Why an archive cannot be opened, as the message says it.
std::string CannotRead(const std::string& reason) { return "ZIP ファイルとして読めません (" + reason + ")"; }

}  // namespace

// Stays at one heap address while its unique_ptr moves, because libzip holds pointers to `bytes`
// and, through EnvFile, to `read_error`. The destructor's body runs before the members are
// destroyed, so the archive is discarded while both still exist.
struct ZipArchive::Impl {
  zip_t* zip = nullptr;
  std::string bytes;  // what a ZIP in memory is read from
  // A read of the archive file that failed (its EnvFile sets it): what
  // libzip then reports (a short read, data that ends early) is its
  // consequence, and the message names the file and the system's reason.
  int read_error = 0;
  ~Impl() {
    if (zip != nullptr) zip_discard(zip);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl, std::string display)
    : impl_(std::move(impl)), display_(std::move(display)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::OpenFile(Env* env, const std::string& path,
                                                 const std::string& display) {
  auto impl = std::make_unique<Impl>();
  // Owned by hand until zip_source_function_create succeeds; from then on the source owns it and
  // frees it through the callback.
  auto* f = new EnvFile{env, path, kNoFile, 0, 0, {}, &impl->read_error};
  zip_error_init(&f->error);
  if (const int err = env->OpenRead(path, &f->file, &f->size); err != 0) {
    zip_error_fini(&f->error);
    delete f;
    Fail(display, "入力ファイルを開けません: " + SystemReason(err));
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(EnvFileCallback, f, &error);
  if (source == nullptr) {
    env->Close(f->file);
    zip_error_fini(&f->error);
    delete f;
    const std::string reason = ZipReason(&error);
    zip_error_fini(&error);
    Fail(display, reason);
  }
  // ZIP_CHECKCONS makes libzip refuse an archive whose directory and headers disagree. On success
  // the archive owns the source; on failure it remains the caller's to free.
  impl->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (impl->zip == nullptr) {
    zip_source_free(source);  // frees f as well
    // read_error lives in the Impl, so it can still be read after f is gone.
    const std::string reason = impl->read_error != 0 ? ReadFailure(impl->read_error)
                                                     : CannotRead(ZipReason(&error));
    zip_error_fini(&error);
    Fail(display, reason);
  }
  zip_error_fini(&error);
  // The constructor is private, out of make_unique's reach. Should ListMembers throw, destroying
  // the archive discards the zip.
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(impl), display));
  archive->ListMembers();
  return archive;
}

std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(std::string bytes, const std::string& display) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads impl->bytes in place, so the string must
  // not change while the archive is open.
  zip_source_t* source =
      zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &error);
  if (source != nullptr) {
    impl->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (impl->zip == nullptr) zip_source_free(source);
  }
  // Covers both failures, as zip also stays null when no source could be made; `error` holds the
  // cause either way.
  if (impl->zip == nullptr) {
    const std::string reason = ZipReason(&error);
    zip_error_fini(&error);
    Fail(display, CannotRead(reason));
  }
  zip_error_fini(&error);
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(impl), display));
  archive->ListMembers();
  return archive;
}

void ZipArchive::ListMembers() {
  const zip_int64_t n = zip_get_num_entries(impl_->zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    // ZIP_FL_ENC_RAW gives the name's stored bytes; otherwise libzip would guess an encoding and
    // convert before MemberName sees them.
    if (zip_stat_index(impl_->zip, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
      FailReading(display_, CannotRead(ZipReason(zip_get_error(impl_->zip))));
    }
    const std::string_view raw(st.name);
    if (raw.empty() || raw.back() == '/') continue;  // a folder
    // A size the directory lacks counts as 0, so a full read then accepts only an empty member.
    members_.push_back(Member{MemberName(raw), index, (st.valid & ZIP_STAT_SIZE) ? st.size : 0,
                              (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0});
  }
  // Sorting breaks the link between position and entry, which is why each Member carries its
  // libzip index.
  std::sort(members_.begin(), members_.end(),
            [](const Member& a, const Member& b) { return a.name < b.name; });
}

// With `whole`, `want` is ignored and the data must match the stated size exactly; otherwise at
// most `want` bytes are read and a shorter result is accepted.
void ZipArchive::ReadUpTo(const Member& member, uint64_t want, bool whole,
                          std::string* out_bytes) const {
  const std::string where = display_ + "/" + member.name;
  zip_stat_t st;
  if (zip_stat_index(impl_->zip, member.index, 0, &st) != 0) {
    FailReading(where, ZipReason(zip_get_error(impl_->zip)));
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    Fail(where, "暗号化されているため読めません");
  }
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
    Fail(where, "対応していない圧縮方式です (方式 " + std::to_string(st.comp_method) + ")");
  }
  zip_file_t* file = zip_fopen_index(impl_->zip, member.index, 0);
  if (file == nullptr) FailReading(where, ZipReason(zip_get_error(impl_->zip)));
  // Grown as the data comes, never to more than one byte beyond what the
  // directory states (that byte tells data that goes on): a directory that
  // states much and data that holds little costs nothing.
  const uint64_t room = whole ? member.size + 1 : std::min(want, member.size);
  std::string& out = *out_bytes;
  out.clear();
  // At most 64 MiB is reserved up front, even when the directory states 1 GiB; the string grows
  // beyond that only as data arrives.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(room, uint64_t{64} << 20)));
  char chunk[1 << 16];
  while (out.size() < room) {
    const zip_int64_t n =
        zip_fread(file, chunk, std::min<uint64_t>(sizeof chunk, room - out.size()));
    if (n < 0) {
      // The error belongs to `file`, so its text is taken before the file is closed.
      const std::string reason = ZipReason(zip_file_get_error(file));
      zip_fclose(file);
      FailReading(where, reason);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  const uint64_t got = out.size();
  zip_fclose(file);
  if (whole && got != member.size) {
    Fail(where, "データが壊れています (展開した大きさが目録の " + std::to_string(member.size) +
                    " バイトと違います)");
  }
}

void ZipArchive::FailReading(const std::string& where, const std::string& reason) const {
  // A failed read of the archive file is the file's fault, not the member's.
  if (impl_->read_error != 0) Fail(display_, ReadFailure(impl_->read_error));
  Fail(where, reason);
}

std::string ZipArchive::Read(const Member& member, const ZipLimits& limits) const {
  std::string out;
  ReadInto(member, limits, &out);
  return out;
}

void ZipArchive::CheckSize(const Member& member, const ZipLimits& limits) const {
  // Rounds to the nearest MiB: 1,572,864 bytes (1.5 MiB) shows as 2 MB.
  const auto mb = [](uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; };
  // Dividing the size avoids the overflow that multiplying the compressed size could bring. At a
  // ratio of 200, 2,000,000 bytes pass with 10,000 compressed and are refused with 9,999.
  // max_ratio must not be 0.
  if (member.size > limits.min_ratio_bytes && member.size / limits.max_ratio > member.compressed) {
    Fail(display_ + "/" + member.name,
         "圧縮された " + std::to_string(member.compressed) + " バイトが展開すると " + mb(member.size) + " (" +
             std::to_string(member.size / std::max<uint64_t>(member.compressed, 1)) +
             " 倍) になります: 地図XMLはこれほど縮みません (" + std::to_string(limits.max_ratio) +
             " 倍まで読みます)");
  }
  if (member.size > limits.max_member_bytes) {
    Fail(display_ + "/" + member.name,
         "展開すると " + mb(member.size) + " になり、上限の " + mb(limits.max_member_bytes) + " を超えます");
  }
}

void ZipArchive::ReadInto(const Member& member, const ZipLimits& limits, std::string* out) const {
  // Must come first: ReadUpTo knows no limits and would inflate as much as the directory states.
  // When this throws, *out is untouched.
  CheckSize(member, limits);
  ReadUpTo(member, member.size, true, out);
}

// CheckSize is not called; `bytes` alone bounds what is inflated.
std::string ZipArchive::ReadHead(const Member& member, size_t bytes) const {
  std::string out;
  ReadUpTo(member, bytes, false, &out);
  return out;
}

// Only the first four bytes count, so an archive with other data in front of it gives false.
bool LooksLikeZip(std::string_view head) {
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == '\x03' && head[3] == '\x04') || (head[2] == '\x05' && head[3] == '\x06'));
}

}  // namespace sima2mif
