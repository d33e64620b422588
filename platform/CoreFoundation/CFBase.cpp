#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFObject.h>

CFTypeRef CFRetain(CFTypeRef object) {
    ++static_cast<const CFObject*>(object)->references;
    return object;
}

void CFRelease(CFTypeRef object) {
    const auto* released = static_cast<const CFObject*>(object);
    if (--released->references == 0) delete released;
}
