#include "shared/path_text.h"
