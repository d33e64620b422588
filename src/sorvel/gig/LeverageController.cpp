/*
 * Translates leverage controllers to and from their one-byte codes. Both directions search the
 * same table, kCodes, one by code and the other by controller, so a new pair needs a single entry.
 * What the table lacks ends in an exception.
 */
#include "sorvel/gig/LeverageController.h"

#include <algorithm>

#include "sorvel/gig/Exception.h"

namespace gig {
namespace {

// One pair of the table. Codes and controllers must both be unique, since a search stops at the
// first match.
struct Entry {
    _lev_ctrl_t code;
    leverage_ctrl_t controller;
};

constexpr Entry ControlChange(_lev_ctrl_t code, uint32_t number) {
    return {code, {leverage_ctrl_t::type_controlchange, number}};
}

// clang-format off
constexpr Entry kCodes[] = {
    {0, {leverage_ctrl_t::type_none}},
    ControlChange(1, 64),  ControlChange(3, 1),   ControlChange(5, 2),   ControlChange(7, 4),
    ControlChange(9, 67),  ControlChange(11, 5),  ControlChange(13, 12), ControlChange(15, 13),
    ControlChange(17, 16), ControlChange(19, 17), ControlChange(21, 18), ControlChange(23, 19),
    ControlChange(25, 65), ControlChange(27, 66), ControlChange(29, 80), ControlChange(31, 81),
    ControlChange(33, 82), ControlChange(35, 83), ControlChange(37, 91), ControlChange(39, 92),
    ControlChange(41, 93), ControlChange(43, 94), ControlChange(45, 95),
    {47, {leverage_ctrl_t::type_channelaftertouch}},
    {255, {leverage_ctrl_t::type_velocity}},
};
// clang-format on

constexpr const char* kUnknownType = "Unknown leverage controller type.";

}  // namespace

// Code 3 gives control change 1, while code 2 has no entry and throws.
leverage_ctrl_t DecodeLeverageController(_lev_ctrl_t code) {
    const Entry* entry = std::ranges::find(kCodes, code, &Entry::code);
    if (entry == std::end(kCodes)) throw Exception(kUnknownType);
    return entry->controller;
}

_lev_ctrl_t EncodeLeverageController(leverage_ctrl_t controller) {
    const bool isControlChange = controller.type == leverage_ctrl_t::type_controlchange;
    // The search compares whole controllers, and the entries of the other types name no number. A
    // number left over from an earlier control change would keep velocity, for example, from being
    // found.
    if (!isControlChange) controller.controller_number = 0;
    const Entry* entry = std::ranges::find(kCodes, controller, &Entry::controller);
    if (entry != std::end(kCodes)) return entry->code;
    // Control change 3, for example, has no code.
    throw Exception(isControlChange
                        ? "leverage controller number is not supported by the gig format"
                        : kUnknownType);
}

}  // namespace gig
