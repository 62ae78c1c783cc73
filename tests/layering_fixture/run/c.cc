#include "app/cli.h"
#include "sima/r.h"
  #  include <sys/stat.h>
#include "nowhere/x.h"
