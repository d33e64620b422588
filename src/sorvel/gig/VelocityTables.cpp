#include "sorvel/gig/VelocityTables.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace gig {
namespace {

struct Point {
    int x, y;
};

/// The corners of a curve, which is straight in between. The last one used is (127, 127).
using Curve = std::array<Point, 9>;

constexpr int kDepthsPerCurveType = 5;
constexpr int kNeutralScaling = 20;
constexpr uint8_t kCutoffOnlyDepth = 5;

// clang-format off
constexpr std::array<Curve, 16> kCurves = {{
    // non0 to non4
    {{{1, 4}, {24, 5}, {57, 17}, {92, 57}, {122, 127}, {127, 127}}},
    {{{1, 4}, {46, 9}, {93, 56}, {118, 106}, {123, 127}, {127, 127}}},
    {{{1, 4}, {46, 9}, {57, 20}, {102, 107}, {107, 127}, {127, 127}}},
    {{{1, 15}, {10, 19}, {67, 73}, {80, 80}, {90, 98}, {98, 127}, {127, 127}}},
    {{{1, 25}, {33, 57}, {82, 81}, {92, 127}, {127, 127}}},
    // lin0 to lin4
    {{{1, 1}, {127, 127}}},
    {{{1, 21}, {127, 127}}},
    {{{1, 45}, {127, 127}}},
    {{{1, 74}, {127, 127}}},
    {{{1, 127}, {127, 127}}},
    // spe0 to spe5
    {{{1, 2}, {76, 10}, {90, 15}, {95, 20}, {99, 28}, {103, 44}, {113, 127}, {127, 127}}},
    {{{1, 2}, {27, 5}, {67, 18}, {89, 29}, {95, 35}, {107, 67}, {118, 127}, {127, 127}}},
    {{{1, 1}, {33, 1}, {53, 5}, {61, 13}, {69, 32}, {79, 74}, {85, 90}, {91, 127}, {127, 127}}},
    {{{1, 32}, {28, 35}, {66, 48}, {89, 59}, {95, 65}, {99, 73}, {117, 127}, {127, 127}}},
    {{{1, 4}, {23, 5}, {49, 13}, {57, 17}, {92, 57}, {122, 127}, {127, 127}}},
    {{{1, 2}, {30, 5}, {60, 19}, {77, 70}, {83, 85}, {88, 106}, {91, 127}, {127, 127}}},
}};
// clang-format on

const Curve& FindCurve(curve_type_t curve, uint8_t depth) {
    const int64_t index = int64_t{curve} * kDepthsPerCurveType + depth;
    const bool known = index >= 0 && index < std::ssize(kCurves);
    return kCurves[known ? index : curve_type_linear * kDepthsPerCurveType];
}

/// Above the neutral scaling the curve rises faster and saturates; below it, it sags but still
/// reaches 1.
double Scale(double y, double scaling) {
    if (scaling < kNeutralScaling && y >= 0.5) {
        const double sag = 2 * kNeutralScaling / scaling;
        return y / ((2 - sag) * y + sag - 1);
    }
    return y * scaling / kNeutralScaling;
}

/// The two curves that serve only for volume; release time and cutoff use another in their place.
bool IsVolumeOnly(curve_type_t curve, uint8_t depth) {
    return (curve == curve_type_nonlinear && depth == 0) ||
           (curve == curve_type_special && depth == 4);
}

struct Cache {
    std::mutex mutex;
    size_t instances = 0;
    std::map<uint32_t, VelocityResponse> tables;
};

Cache& TheCache() {
    // Never destroyed: disk threads may still be deleting instruments while the process exits.
    static Cache* const cache = new Cache;
    return *cache;
}

}  // namespace

VelocityResponse CreateVelocityTable(curve_type_t curve, uint8_t depth, uint8_t scaling) {
    VelocityResponse table{};
    const Point* from = FindCurve(curve, depth).data();
    for (int velocity = 1; velocity < std::ssize(table); ++velocity) {
        if (from[1].x < velocity) ++from;
        const Point& to = from[1];
        const double slope = static_cast<double>(to.y - from->y) / (to.x - from->x);
        const double y = (slope * (velocity - from->x) + from->y) / 127;
        table[velocity] = std::min(Scale(y, scaling ? scaling : kNeutralScaling), 1.0);
    }
    return table;
}

VelocityTables::VelocityTables() {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.mutex);
    ++cache.instances;
}

VelocityTables::~VelocityTables() {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.mutex);
    if (--cache.instances == 0) cache.tables.clear();
}

const VelocityResponse* VelocityTables::GetVelocityTable(curve_type_t curve, uint8_t depth,
                                                         uint8_t scaling) const {
    const uint32_t key = static_cast<uint32_t>(curve) << 16 | depth << 8 | scaling;
    Cache& cache = TheCache();
    std::lock_guard guard(cache.mutex);
    auto [entry, isNew] = cache.tables.try_emplace(key);
    if (isNew) entry->second = CreateVelocityTable(curve, depth, scaling);
    return &entry->second;
}

const VelocityResponse* VelocityTables::GetReleaseVelocityTable(curve_type_t curve,
                                                                uint8_t depth) const {
    if (IsVolumeOnly(curve, depth)) return GetVelocityTable(curve_type_nonlinear, 3, 0);
    return GetVelocityTable(curve, depth, 0);
}

const VelocityResponse* VelocityTables::GetCutoffVelocityTable(curve_type_t curve, uint8_t range,
                                                               uint8_t scale,
                                                               vcf_cutoff_ctrl_t controller) const {
    // Under a controller, `scale` is the lowest cutoff and has no part in the curve.
    if (controller != vcf_cutoff_ctrl_none && controller != vcf_cutoff_ctrl_none2) scale = 0;
    if (IsVolumeOnly(curve, range)) {
        return GetVelocityTable(curve_type_special, kCutoffOnlyDepth, scale);
    }
    return GetVelocityTable(curve, range, scale);
}

}  // namespace gig
