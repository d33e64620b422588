#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace Varnox::gig {

template <std::size_t Size>
using FloatTable = std::array<float, Size>;

struct CurvePoint {
    float x;
    float y;
};

/// Samples the straight lines through `points` at x = 0, 1, 2 and so on.
template <std::size_t Size>
constexpr FloatTable<Size> InitCurve(std::span<const CurvePoint> points) {
    FloatTable<Size> table{};
    auto from = points.begin();
    for (std::size_t i = 0; i < Size; ++i) {
        const auto x = static_cast<float>(i);
        while (x > from[1].x) ++from;
        table[i] = from->y + (x - from->x) * (from[1].y - from->y) / (from[1].x - from->x);
    }
    return table;
}

/// From the value of controller 7 to a gain.
constexpr FloatTable<128> InitVolumeCurve() {
    constexpr CurvePoint kPoints[] = {{0, 0},       {2, 0.0046f},  {16, 0.016f},   {31, 0.051f},
                                      {45, 0.115f}, {54.5f, 0.2f}, {64.5f, 0.39f}, {74, 0.74f},
                                      {92, 1.03f},  {114, 1.94f},  {119.2f, 2.2f}, {127, 2.2f}};
    return InitCurve<128>(kPoints);
}

/// From a pan position to the gain of the right side; the left side reads it at 128 - position.
constexpr FloatTable<129> InitPanCurve() {
    constexpr CurvePoint kPoints[] = {{0, 0},       {1, 0},         {2, 0.05f},   {31.5f, 0.7f},
                                      {51, 0.851f}, {74.5f, 1.12f}, {127, 1.41f}, {128, 1.41f}};
    return InitCurve<129>(kPoints);
}

/// From a voice's place in its crossfade to a gain.
constexpr FloatTable<128> InitCrossfadeCurve() {
    constexpr CurvePoint kPoints[] = {{0, 0}, {1, 0.03f}, {10, 0.1f}, {51, 0.58f}, {127, 1}};
    return InitCurve<128>(kPoints);
}

}  // namespace Varnox::gig
