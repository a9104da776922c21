/*
 * Steps sixteen delays together. Each line is read before it is fed, and the mix touches only the
 * outputs, never the lines.
 */
#include "DiffusionBank.h"
#include "ReverbMath.h"

namespace reference
{

void DiffusionBank::reset()
{
    for (auto& line : lines)
        line.reset();

    for (auto& value : outputs)
        value = 0.0f;
}

void DiffusionBank::diffuse (const float in[16])
{
    for (int j = 0; j < 16; ++j)
    {
        outputs[j] = lines[j].popSample (0);
        lines[j].pushSample (0, in[j]);
    }

    hadamard16 (outputs);
}
} // namespace reference
