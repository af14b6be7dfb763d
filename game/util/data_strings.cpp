#include "game/util/data_strings.h"
