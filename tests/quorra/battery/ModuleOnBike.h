#pragma once
#include "support/quorra/ModuleOnBike.h"
