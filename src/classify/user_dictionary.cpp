#include "classify/user_dictionary.h"

int32_t MatchUserDictionary() { return 0; }
