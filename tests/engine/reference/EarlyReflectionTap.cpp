/*
 * Adds one delayed reflection per side, reading before pushing so x cannot reach the sums in its
 * own call.
 */
#include "EarlyReflectionTap.h"

namespace reference
{

void EarlyReflectionTap::tapSample (float x, float& sumL, float& sumR)
{
    const float a = left.popSample (0);
    const float b = right.popSample (0);
    left.pushSample (0, x);
    right.pushSample (0, x);
    sumL += a * gainL;
    sumR += b * gainR;
}
} // namespace reference
