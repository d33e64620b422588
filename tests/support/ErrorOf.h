#pragma once

#include "common/Exception.h"

namespace Varnox::test {

/// The message of the `Error` that `action` throws, or an empty text when it throws nothing.
template <class Error = Exception, class Action>
String ErrorOf(Action action) {
    try {
        action();
    } catch (const Error& error) {
        // The file library's errors hold their message in a plain member.
        if constexpr (requires { error.Message(); }) {
            return error.Message();
        } else {
            return error.Message;
        }
    }
    return "";
}

}  // namespace Varnox::test
