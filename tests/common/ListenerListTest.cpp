/*
 * Tests the order of notification, registration and removal in the listener list. Each listener
 * appends its one-letter name to a string, so a string shows who was called and in which order.
 */
#include "common/ListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace Varnox {
namespace {

struct Listener {
    char name;
    // Runs after the name is recorded; by default it does nothing.
    std::function<void()> reaction = [] {};

    void Call(std::string* calls) {
        *calls += name;
        reaction();
    }
};

std::string CallsOf(const ListenerList<Listener*>& list) {
    std::string calls;
    list.Notify(&Listener::Call, &calls);
    return calls;
}

TEST(ListenerList, CallsEveryRegistrationInOrderAndRemovesOneAtATime) {
    Listener a{'a'}, b{'b'}, stranger{'s'};
    ListenerList<Listener*> list;
    for (Listener* listener : {&a, &b, &a}) list.AddListener(listener);
    EXPECT_EQ(CallsOf(list), "aba");

    // Removing a listener that was not registered changes nothing. Removing `a` takes out only its
    // first registration, so "aba" becomes "ba".
    list.RemoveListener(&stranger);
    list.RemoveListener(&a);
    EXPECT_EQ(CallsOf(list), "ba");
    EXPECT_THROW(list.GetListener(2), std::out_of_range);
    EXPECT_THROW(list.GetListener(-1), std::out_of_range);

    list.RemoveAllListeners();
    EXPECT_EQ(CallsOf(list), "");
}

TEST(ListenerList, ListenerAddedDuringANotificationHearsIt) {
    ListenerList<Listener*> list;
    Listener late{'l'};
    // The list grows while Notify is walking it, so that walk must survive an append and reach the
    // new end.
    Listener first{'f', [&] { list.AddListener(&late); }};
    list.AddListener(&first);
    EXPECT_EQ(CallsOf(list), "fl");
}

}  // namespace
}  // namespace Varnox
