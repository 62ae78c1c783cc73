#include "run/conversion.h"
#include "core/ok.h"
