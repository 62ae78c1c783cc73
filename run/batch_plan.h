// The plan of a batch: which inputs are converted each into a folder of
// its own, and how an input of map XML documents in several coordinate
// systems is split into one set of tables per system. The command line's
// --each and the window's split of such an input share it.
#ifndef SIMA2MIF_RUN_BATCH_PLAN_H_
#define SIMA2MIF_RUN_BATCH_PLAN_H_

#include <string>
#include <vector>

#include "check/map_places.h"
#include "platform/env.h"

namespace sima2mif {

// One input of a batch and the folder its tables go to.
struct BatchItem {
  std::string input;    // native path, as given or found in a folder
  std::string out_dir;  // the set's folder, ending in the system's separator
  // Map XML of several coordinate systems in one input: the documents of
  // this item's system (ConversionOptions::only_maps); empty: all.
  std::vector<std::string> only_maps;
  // The documents of the same input in the other sets, with a point of
  // each (ConversionOptions::neighbour_maps).
  std::vector<NeighbourMap> neighbour_maps = {};
};

// The sets of one input whose tables go below `out_dir` (ending in a
// separator), appended to *items: the input whole into out_dir, or, when
// it holds map XML documents in several coordinate systems (a ZIP archive
// of a whole region), one set per system: the documents of each
// 公共座標N系 into out_dir/公共座標N系/, each document of 任意座標系 (an
// origin of its own) on its own into out_dir/任意座標系/<地図名>/ (the
// characters a folder name cannot hold as "_"; a name taken already, in
// the file system's letter case, gets "-2", "-3"; without a 地図名 the
// document's file name). Only the documents' beginnings are read, through
// `env`; an input that cannot be read is planned whole, to fail as its
// conversion. Each set of a split input gets the other sets' documents
// as its neighbour_maps. Returns the number of sets appended (more than
// one: split).
size_t PlanInputSets(Env* env, const std::string& input, const std::string& out_dir,
                     std::vector<BatchItem>* items);

// The inputs named by `args`: a file stands for itself, a folder for the
// files in it whose names end in ".sim", ".xml" or ".zip" in any letter
// case (sorted by name). Each goes to `output_dir`/<stem>/, the stem being
// the file name without its extension, split by PlanInputSets. Returns
// false with a Japanese *message on a usage error: a folder that cannot be
// listed or holds no such file, two inputs whose stems name one folder
// (naming both: the same stem, on Windows also stems that differ only in
// case), no input at all. Nothing is created.
bool PlanBatch(Env* env, const std::vector<std::string>& args, const std::string& output_dir,
               std::vector<BatchItem>* items, std::string* message);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_BATCH_PLAN_H_
