#include "runtime/resources.h"
