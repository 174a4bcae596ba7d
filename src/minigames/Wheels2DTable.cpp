// The wheel puzzle's table: the angles of wheels and arms.
#include "minigames/Wheels2D.h"

#include <cmath>

float Wheels2DTurnAngle(float rotation)
{
    const float angle = -rotation;
    return angle < 0.0f ? angle + 360.0f : angle;
}

float Wheels2DOrientationAngle(int orientation)
{
    return (float(orientation) + 0.5f) * 90.0f;
}

float Wheels2DArmAngle(int arm, int wheels)
{
    if (wheels <= 0)
        return 0.0f;
    return 360.0f / float(wheels) * (float(arm) - 0.5f);
}

float Wheels2DShortestTurn(float current, float target)
{
    float delta = target - current;
    if (delta > 180.0f && delta < 360.0f)
        delta -= 360.0f;
    else if (delta < -180.0f && delta > -360.0f)
        delta += 360.0f;
    return delta;
}

float Wheels2DArmTurn(float current, int arm, int wheels)
{
    return -std::fabs(Wheels2DArmAngle(arm, wheels) - current);
}

std::vector<float> Wheels2DSpinDelays(float resetTime)
{
    std::vector<float> delays;
    const float half = resetTime * 0.5f;
    if (half < 0.0f)
        return delays;
    // Accumulated as the whirl issues them, so the last delay is the sum of
    // the steps, not a multiple of 0.1.
    for (float delay = 0.0f; delay <= half; delay += 0.1f)
        delays.push_back(delay);
    return delays;
}
