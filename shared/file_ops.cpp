#include "shared/file_ops.h"
