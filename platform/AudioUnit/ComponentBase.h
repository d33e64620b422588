#pragma once

#include <AudioUnit/AudioUnit.h>

#include <memory>
#include <new>

/// One open instance of a component.
class ComponentBase {
public:
    ComponentBase() = default;
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    /// Runs once the most derived class is complete.
    virtual void PostConstructor() {}

    virtual OSStatus Version() = 0;

    /// Every selector but open and close. An override passes on those that it does not know.
    virtual OSStatus Dispatch(ComponentParameters& call) {
        return call.what == kComponentVersionSelect ? Version() : kComponentErr_BadSelector;
    }
};

/// The border between a host and component class `T`. No exception crosses it.
template <class T>
class ComponentEntryPoint {
public:
    static OSStatus Dispatch(ComponentParameters* call, T* component) noexcept {
        try {
            if (!call) return kComponentErr_BadParameter;
            if (call->what == kComponentOpenSelect) return Open(call->instance);
            if (!component) return kComponentErr_BadParameter;
            if (call->what != kComponentCloseSelect) return component->Dispatch(*call);
            delete component;
            return noErr;
        } catch (const std::bad_alloc&) {
            return kComponentErr_OutOfMemory;
        } catch (OSStatus status) {
            return status;
        } catch (OSErr status) {
            return status;
        } catch (...) {
            return kComponentErr_Failed;
        }
    }

private:
    static OSStatus Open(ComponentInstance instance) {
        if (!instance) return kComponentErr_BadParameter;
        auto component = std::make_unique<T>();
        component->PostConstructor();
        instance->storage = component.release();
        return noErr;
    }
};
