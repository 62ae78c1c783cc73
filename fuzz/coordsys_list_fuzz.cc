// Arbitrary bytes as the coordinate-system list file. Its entries must be
// exactly the lines that the shared line rule gives for the same bytes in
// memory, and the projection parameters of each entry everything after its
// first comma. The first input byte can put a filler of up to a megabyte
// in front (with or without a line end), so that the file reader's buffer
// boundary and its growth for a long line fall among the fuzzed bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/coordsys_list.h"
#include "core/text_lines.h"
#include "fuzz/fuzz_util.h"

using namespace sima2mif;

namespace {

constexpr size_t kReaderBuffer = size_t{1} << 20;  // LineReader's first buffer

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  if (size > 0 && data[0] != 0) {
    // data[0] = 1..255: the fuzzed bytes begin that many bytes before the
    // end of the first buffer; odd values end the filler with CR, even ones
    // leave it one line with what follows.
    const size_t back = data[0];
    bytes.assign(kReaderBuffer - back - 1, 'a');
    bytes += (data[0] & 1) ? '\r' : 'b';
  }
  if (size > 0) bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string path = ScratchDir() + "/list.PRJ";
  WriteWholeFile(path, bytes);
  std::vector<std::string> entries;
  int err = 0;
  Require(ReadCoordSysList(Env::Default(), path, &entries, &err), "the list file did not open");

  const std::vector<std::string_view> lines = SplitLines(bytes);
  Require(entries.size() == lines.size(),
          "entries " + std::to_string(entries.size()) + " != lines " + std::to_string(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    Require(entries[i] == lines[i], "entry " + std::to_string(i) + " differs from its line");
    const std::string_view params = CoordSysParamsOf(entries[i]);
    const size_t comma = lines[i].find(',');
    Require(params == (comma == std::string_view::npos ? lines[i] : lines[i].substr(comma + 1)),
            "projection parameters of entry " + std::to_string(i));
  }
  return 0;
}
