// Reads map XML documents parsed whole and in pieces of several sizes, and
// says where the reads differ: the error, the stores, or anything the
// reader told its observer. Every document of a ZIP (and of the ZIPs in
// it) is read on its own.
//
//   map_xml_pieces_compare [--in-pieces] FILE...
//
// Prints a line for each document: "same", and "in pieces" when the
// pieces were parsed as such (not left to the whole parse). With
// --in-pieces a document left to the whole parse is a difference too.
// Exits 1 when a document's reads differ.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/ui_port.h"
#include "fuzz/read_compare.h"
#include "mapxml/map_xml.h"
#include "mapxml/zip_archive.h"
#include "platform/env.h"

using namespace sima2mif;

namespace {

struct Outcome {
  std::string error, stores, told;
  bool in_pieces = false;
};

Outcome ReadOnce(const std::string& bytes, const std::string& name, size_t piece_bytes) {
  std::string text = bytes;
  SurveyStores stores;
  NullUi ui;
  ReadLog log;
  MapXmlOptions options;
  options.piece_bytes = piece_bytes;
  Outcome out;
  try {
    out.in_pieces = ReadMapXml(text, name, stores, ui, options, &log).in_pieces;
  } catch (const ConvError& e) {
    out.error = e.what();
  }
  out.stores = DumpStores(stores);
  out.told = log.Text();
  return out;
}

// Calls fn for every document of the file (the file itself when it is no
// archive).
void EachDocument(const std::string& path, const std::function<void(const std::string&, const std::string&)>& fn) {
  std::string bytes;
  if (Env::Default()->ReadFileToString(path, &bytes) != 0) throw ConvError(path, 0, "cannot read");
  if (!LooksLikeZip(bytes)) {
    fn(bytes, path);
    return;
  }
  std::function<void(const ZipArchive&)> walk = [&](const ZipArchive& zip) {
    for (const ZipArchive::Member& m : zip.Members()) {
      std::string member = zip.Read(m, ZipLimits());
      const std::string name = zip.display() + "/" + m.name;
      if (m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".zip") == 0) {
        walk(*ZipArchive::OpenMemory(std::move(member), name));
      } else {
        fn(member, name);
      }
    }
  };
  walk(*ZipArchive::OpenMemory(std::move(bytes), path));
}

}  // namespace

int main(int argc, char** argv) {
  bool must_piece = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--in-pieces") == 0) {
    must_piece = true;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: map_xml_pieces_compare [--in-pieces] FILE...\n");
    return 2;
  }
  int differ = 0;
  for (int i = first; i < argc; ++i) {
    EachDocument(argv[i], [&](const std::string& bytes, const std::string& name) {
      const Outcome whole = ReadOnce(bytes, name, 0);
      bool same = true, pieced = true;
      for (const size_t piece_bytes : {size_t{64}, size_t{4096}, MapXmlOptions().piece_bytes}) {
        const Outcome pieces = ReadOnce(bytes, name, piece_bytes);
        pieced = pieced && pieces.in_pieces;
        const char* what = pieces.error != whole.error     ? "the error"
                           : pieces.stores != whole.stores ? "the stores"
                           : pieces.told != whole.told     ? "what the reader told"
                                                           : nullptr;
        if (what != nullptr) {
          std::printf("DIFFERENT: %s, pieces of %zu bytes: %s (whole: %s / pieces: %s)\n", name.c_str(),
                      piece_bytes, what, whole.error.c_str(), pieces.error.c_str());
          same = false;
        }
      }
      if (same && must_piece && !pieced) {
        std::printf("DIFFERENT: %s was not read in pieces\n", name.c_str());
        same = false;
      }
      if (same) std::printf("same: %s%s%s\n", name.c_str(), pieced ? ", in pieces" : "",
                            whole.error.empty() ? "" : (", refused: " + whole.error).c_str());
      differ += !same;
    });
  }
  return differ == 0 ? 0 : 1;
}
