#include "mif/w.h"
#include "geometry/g.h"
#include "core/ok.h"
