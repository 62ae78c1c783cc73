/*
 * Writes archives with libzip into a memory buffer and copies the finished bytes out, then lets a
 * test falsify header fields in those bytes. The two steps are separate because libzip writes
 * headers that agree with the data, while the tests also need some that don't. A libzip call that
 * fails in MakeZip ends in an exception naming the step.
 */
#include "tests/zip_maker.h"

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace sima2mif {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("MakeZip: ") + what);
}

// ZIP fields have the low byte first: 97 is written as 61 00 in hex.
void Put16(std::string* s, size_t at, uint16_t v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8);
}

// As Put16 with four bytes: 4000, or 0FA0 in hex, becomes A0 0F 00 00.
void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  // libzip leaves no archive behind when there are no entries, so the 22-byte end record is made
  // by hand: its signature, then zero counts, sizes, offset and comment length.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  Check(src != nullptr, "buffer");
  // zip_close gives up the archive's hold on the source. This second hold keeps the buffer
  // readable afterwards, until zip_source_free below.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  Check(za != nullptr, "open");
  for (const ZipEntry& e : entries) {
    if (!e.name.empty() && e.name.back() == '/') {
      Check(zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0, "folder");
      continue;
    }
    // libzip frees the copy once the archive is written (an empty member
    // has none).
    void* copy = e.bytes.empty() ? nullptr : std::malloc(e.bytes.size());
    if (copy != nullptr) std::memcpy(copy, e.bytes.data(), e.bytes.size());
    // The last argument 1 has libzip call free() on the buffer, which is why it comes from malloc.
    zip_source_t* data = zip_source_buffer(za, copy, e.bytes.size(), copy != nullptr ? 1 : 0);
    Check(data != nullptr, "data");
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    Check(index >= 0, "add");
    const zip_uint64_t i = static_cast<zip_uint64_t>(index);
    Check(zip_set_file_compression(za, i, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0, "method");
    if (!e.password.empty()) {
      Check(zip_file_set_encryption(za, i, ZIP_EM_TRAD_PKWARE, e.password.c_str()) == 0, "encryption");
    }
  }
  // Compression and writing happen here, so the source holds the archive only from now on and must
  // be opened again for reading.
  Check(zip_close(za) == 0, "close");
  Check(zip_source_open(src) == 0, "reopen");
  zip_stat_t st;
  zip_source_stat(src, &st);
  std::string out(static_cast<size_t>(st.size), '\0');
  Check(zip_source_read(src, out.data(), st.size) == static_cast<zip_int64_t>(st.size), "read");
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

void PatchZipMember(std::string* zip, const std::string& name, int method, long long size) {
  // Local header: method at 8, size at 22, name length at 26, name at 30.
  // Central header: method at 10, size at 24, name length at 28, name at 46.
  for (const auto& [sig, m_at, s_at, n_at, name_at] :
       {std::tuple<const char*, size_t, size_t, size_t, size_t>{"PK\x03\x04", 8, 22, 26, 30},
        {"PK\x01\x02", 10, 24, 28, 46}}) {
    for (size_t at = zip->find(sig); at != std::string::npos; at = zip->find(sig, at + 4)) {
      // The casts to unsigned char keep a byte of 0x80 or more from turning negative and spoiling
      // the length.
      const size_t n = static_cast<unsigned char>((*zip)[at + n_at]) |
                       static_cast<size_t>(static_cast<unsigned char>((*zip)[at + n_at + 1])) << 8;
      // Compares the header's whole name, so "m.xml" doesn't match "m.xml2".
      if (zip->compare(at + name_at, n, name) != 0) continue;
      // The method is written in every case, so a caller changing only the size passes the present
      // method. Checksum, compressed size and data stay as they were.
      Put16(zip, at + m_at, static_cast<uint16_t>(method));
      if (size >= 0) Put32(zip, at + s_at, static_cast<uint32_t>(size));
    }
  }
}

}  // namespace sima2mif
