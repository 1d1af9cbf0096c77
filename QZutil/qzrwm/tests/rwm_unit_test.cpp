/*
 * Smoke test that passes whenever these headers compile and link.
 */
#include "rwm.h"
#include "rwm_internal.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_EQ(0, 0); }
