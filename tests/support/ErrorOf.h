#pragma once

#include "common/Exception.h"

namespace Varnox::test {

/// The message of the `Error` that `action` throws, or an empty text when it throws nothing.
template <class Error = Exception, class Action>
String ErrorOf(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error.Message();
    }
    return "";
}

}  // namespace Varnox::test
