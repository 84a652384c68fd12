// The core reaching up into a part: the walls refuse it.
#include "transfer/transfer.h"
