#include "runtime/text.h"
#include <gtest/gtest.h>
