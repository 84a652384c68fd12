// One front end reaching into another: the walls refuse it.
#include "ui/window/window_frame.h"
