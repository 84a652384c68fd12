// One part reaching into another: the walls refuse it.
#include "keys/key_messages.h"
