#include "core/ok.h"
#include <unistd.h>
#include <string>
