#include "run/c.h"
#include <csignal>
