#include "game/flow/data_strings.h"
