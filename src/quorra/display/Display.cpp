#include "quorra/display/Display.h"
