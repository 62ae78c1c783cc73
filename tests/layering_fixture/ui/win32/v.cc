#include <windows.h>
#include <commctrl.h>
#include <unistd.h>
#include "app/cli.h"
