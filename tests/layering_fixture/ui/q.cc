#include "run/c.h"
#include <windows.h>
