#pragma once

/// Private to the stand-in: the first base of everything that CFRelease takes.
struct CFObject {
    virtual ~CFObject() = default;
};
