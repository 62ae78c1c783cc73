/*
 * Checks the control point options and copies them into the ConversionOptions that the conversion
 * later starts from; a field whose option is absent keeps its value.
 */
#include "app/cli_control.h"

#include <cmath>

#include "core/numbers.h"

namespace sima2mif {

void ChooseControl(const CliOptions& o, const CoordSysChoice& cs, ConversionOptions* options) {
  if (!o.control) {
    if (o.fit) throw UsageError{"--fit は --control と共に指定します", "fit"};
    if (o.max_residual) {
      throw UsageError{"--max-residual は --control と共に指定します", "max-residual"};
    }
    return;
  }
  if (o.control->empty()) throw UsageError{"--control の基準点ファイル名が空です", "control"};
  if (cs.params.empty()) {
    throw UsageError{"--control には系の指定 (--zone、--epsg など) が必要です", "control"};
  }
  options->control_path = *o.control;
  // An explicit helmert sets nothing, just as a missing --fit does: both leave options->fit at its
  // default.
  if (o.fit && *o.fit == "affine") {
    options->fit = FitKind::kAffine;
  } else if (o.fit && *o.fit != "helmert") {
    throw UsageError{"--fit には helmert か affine を指定します: \"" + *o.fit + "\"", "fit"};
  }
  if (o.max_residual) {
    double metres = 0;
    // Written as !(metres > 0) so that NaN fails too, which metres <= 0 would let through;
    // isfinite then refuses infinity.
    if (TrimBlanks(*o.max_residual).empty() || !StrToReal(*o.max_residual, &metres) ||
        !(metres > 0) || !std::isfinite(metres)) {
      throw UsageError{
          "--max-residual には正のメートル数を指定します: \"" + *o.max_residual + "\"",
          "max-residual"};
    }
    options->max_residual = metres;
  }
}

}  // namespace sima2mif
