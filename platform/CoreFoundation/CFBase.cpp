#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFObject.h>

void CFRelease(CFTypeRef object) {
    delete static_cast<const CFObject*>(object);
}
