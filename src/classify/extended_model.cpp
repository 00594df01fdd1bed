#include "classify/extended_model.h"

int32_t MatchExtendedModel(RecogResult*) { return 0; }
