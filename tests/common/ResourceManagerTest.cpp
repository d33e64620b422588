/*
 * Exercises sharing, availability modes and reloading in a resource manager. A small manager makes
 * numbered strings and logs what it destroys, while borrowers log the events they hear, so the
 * tests can compare exact sequences. The fixture finally demands an empty manager, so each test
 * must end with its entries gone.
 */
#include "common/ResourceManager.h"

#include <gmock/gmock.h>

#include <thread>

namespace Varnox {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Its resources are the key and a serial number, as in "piano1".
struct Manager : ResourceManager<String, String> {
    // The serial number rises only when a resource is really made, so "kept1" and "held2" also
    // show in which order resources were created.
    String* Create(String key, Consumer*, void*& arg) override {
        EXPECT_EQ(arg, nullptr);
        // Throws before the progress event, so a failed load leaves no "progress" in a borrower's
        // log.
        if (failing) throw Exception("Cannot load");
        DispatchResourceProgressEvent(key, 0.5f);
        auto* resource = new String(key + std::to_string(++made));
        // The manager keeps this value beside the resource; Destroy() checks that the same pointer
        // comes back.
        arg = resource;
        return resource;
    }
    void Destroy(String* resource, void* arg) override {
        EXPECT_EQ(arg, resource);
        destroyed.push_back(*resource);
        delete resource;
    }
    // With reloading set, a Borrow() replaces the resource while it is still under way.
    void OnBorrow(String* resource, Consumer* consumer, void*&) override {
        if (reloading) Update(resource, consumer, false);
    }

    int made = 0;
    bool failing = false;
    bool reloading = false;
    std::vector<String> destroyed;
};

struct Borrower final : ResourceConsumer<String> {
    void ResourceToBeUpdated(String* resource, void*& arg) override {
        heard.push_back("leave " + *resource);
        // Leaves a mark that ResourceUpdated() must receive again, which ties the two calls of one
        // update together.
        arg = this;
    }
    void ResourceUpdated(String*, String* resource, void* arg) override {
        EXPECT_EQ(arg, this);
        // The new resource is null when the reload failed.
        heard.push_back("take " + (resource ? *resource : "nothing"));
    }
    void OnResourceProgress(float) override { heard.emplace_back("progress"); }

    std::vector<String> heard;
};

class ResourceManagerTest : public testing::Test {
protected:
    /// From another thread, which would hang on a lock left behind.
    ~ResourceManagerTest() override {
        std::thread([this] { EXPECT_THAT(manager.Entries(), IsEmpty()); }).join();
    }

    Manager manager;
    Borrower first, second;
};

TEST_F(ResourceManagerTest, SharesAResourceUntilTheLastHandsItBack) {
    String* piano = manager.Borrow("piano", &first);
    EXPECT_EQ(manager.Borrow("piano", &second), piano);
    // A single progress event shows that the second Borrow() made nothing new.
    EXPECT_THAT(first.heard, ElementsAre("progress"));

    manager.HandBack(piano, &first);
    // Handing back twice must not use up the second borrower's share.
    manager.HandBack(piano, &first);
    EXPECT_THAT(manager.ConsumersOf(piano), ElementsAre(&second));
    manager.HandBack(piano, &second);
    EXPECT_THAT(manager.destroyed, ElementsAre("piano1"));
}

TEST_F(ResourceManagerTest, ModesMakeAndKeepResources) {
    manager.SetAvailabilityMode("held", Manager::ON_DEMAND_HOLD);
    manager.SetAvailabilityMode("kept", Manager::PERSISTENT);
    manager.SetAvailabilityMode("plain", Manager::ON_DEMAND);
    // Holding on demand makes an entry without a resource, persistence makes the resource at once,
    // and plain on-demand adds no entry.
    EXPECT_THAT(manager.Entries(), ElementsAre("held", "kept"));
    EXPECT_THAT(manager.Resources(), ElementsAre(testing::Pointee(String("kept1"))));

    // A null consumer may borrow too. The resource stays after its return because the mode holds
    // it.
    manager.HandBack(manager.Borrow("held", nullptr), nullptr);
    EXPECT_EQ(*manager.Resource("held"), "held2");
    EXPECT_THAT(
        [&] { manager.SetAvailabilityMode("held", Manager::mode_t{3}); },
        testing::ThrowsMessage<Exception>("ResourceManager::SetAvailabilityMode(): invalid mode"));
    // The refused mode must leave the former one in place.
    EXPECT_EQ(manager.AvailabilityMode("held"), Manager::ON_DEMAND_HOLD);

    String* kept = manager.Borrow("kept", &first);
    manager.SetAvailabilityMode("kept", Manager::ON_DEMAND);
    manager.SetAvailabilityMode("held", Manager::ON_DEMAND);
    manager.HandBack(kept, &first);
    // "held2" has no borrower and goes as soon as its mode changes, whereas "kept1" waits for its
    // HandBack().
    EXPECT_THAT(manager.destroyed, ElementsAre("held2", "kept1"));
}

TEST_F(ResourceManagerTest, AFailedFirstBorrowLeavesNoEntry) {
    manager.failing = true;
    EXPECT_THROW(manager.Borrow("piano", &first), Exception);
}

TEST_F(ResourceManagerTest, ABorrowThatReloadsGetsTheNewResourceAndTheOthersHearOfIt) {
    manager.Borrow("piano", &first);
    manager.reloading = true;
    String* piano = manager.Borrow("piano", &second);
    EXPECT_EQ(*piano, "piano2");
    // The first borrower hears both halves of the update; the borrower that caused it hears only
    // the progress and gets "piano2" as its result.
    EXPECT_THAT(first.heard, ElementsAre("progress", "leave piano1", "progress", "take piano2"));
    EXPECT_THAT(second.heard, ElementsAre("progress"));
    // Both hand back the new pointer, since the reload replaced "piano1".
    manager.HandBack(piano, &first);
    manager.HandBack(piano, &second);
}

TEST_F(ResourceManagerTest, AFailedReloadReleasesEveryConsumer) {
    manager.Borrow("piano", &first);
    manager.reloading = manager.failing = true;
    EXPECT_THROW(manager.Borrow("piano", &second), Exception);
    // After "take nothing" the borrower owes no HandBack(), and the fixture still expects no
    // entries.
    EXPECT_THAT(first.heard, ElementsAre("progress", "leave piano1", "take nothing"));
    EXPECT_THAT(manager.destroyed, ElementsAre("piano1"));
}

}  // namespace
}  // namespace Varnox
