/*
 * Checks that the function links and maps 2 to exactly 1.
 */
#include <gtest/gtest.h>
float tarnovaPlaceholder (float);
TEST (Placeholder, Builds) { EXPECT_EQ (tarnovaPlaceholder (2.0f), 1.0f); }
