/*
 * Checks that engines and channels are created by registered name, listed while they exist and
 * deleted at the right moment. The factories' lists and the fake instrument manager's journal are
 * shared by all tests, so each test must leave no instances behind. Deletion of a channel shows up
 * as a journal entry.
 */
#include <gmock/gmock.h>

#include "engines/EngineChannelFactory.h"
#include "engines/EngineType.h"
#include "engines/TemporaryEngine.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class EngineFactories : public testing::Test {
protected:
    EngineFactories() {
        RegisterFakeEngine();
        // The journal outlives the fixture, so entries of earlier tests are dropped here.
        journal.Take();
    }

    Journal& journal = FakeInstrumentManager::Instance().journal;
};

TEST_F(EngineFactories, AcceptNameAndAliasInAnyCaseAndNothingElse) {
    for (const char* name : {"FAKE", "fake", "fakeENGINE"}) {
        // Both objects end with the loop body, which is why the lists hold one entry in each round
        // and none after the loops.
        const TemporaryEngine engine(name);
        const EngineChannelPtr channel(EngineChannelFactory::Create(name));
        EXPECT_THAT(EngineFactory::EngineInstances(), ElementsAre(&*engine));
        EXPECT_THAT(EngineChannelFactory::EngineChannelInstances(), ElementsAre(channel.get()));
    }
    for (const char* name : {"", "fak", "fake "}) {
        EXPECT_EQ(ErrorOf([&] { EngineFactory::Create(name); }), "Unknown engine type");
        EXPECT_EQ(ErrorOf([&] { EngineChannelFactory::Create(name); }), "Unknown engine type");
    }
    EXPECT_THAT(EngineFactory::EngineInstances(), IsEmpty());
    EXPECT_THAT(EngineChannelFactory::EngineChannelInstances(), IsEmpty());
}

TEST_F(EngineFactories, ListEachTypeOnceHoweverOftenItRegisters) {
    RegisterFakeEngine();
    EngineType::Register<FakeEngine, FakeEngineChannel>("ANOTHER", "AnotherEngine");
    // The list is sorted by name, not by order of registration.
    EXPECT_EQ(EngineFactory::AvailableEngineTypesAsString(), "'ANOTHER','FAKE'");
}

TEST_F(EngineFactories, ChannelDestroyedWhileLockedIsDeletedAtTheUnlock) {
    EngineChannel* channel = EngineChannelFactory::Create("fake");
    EngineChannelFactory::SetDeleteEnabled(channel, false);
    EngineChannelFactory::Destroy(channel);
    // Locking again after Destroy must not delete either: the channel has left the list but is
    // still a valid object until the unlock.
    EngineChannelFactory::SetDeleteEnabled(channel, false);
    EXPECT_THAT(EngineChannelFactory::EngineChannelInstances(), IsEmpty());
    EXPECT_THAT(journal.Take(), IsEmpty());

    EngineChannelFactory::SetDeleteEnabled(channel, true);
    EXPECT_THAT(journal.Take(), ElementsAre("channel deleted"));
}

TEST_F(EngineFactories, UnlockAloneDeletesNothing) {
    EngineChannel* channel = EngineChannelFactory::Create("fake");
    // Deletion needs both a Destroy and an enabled state, so switching back and forth without a
    // Destroy keeps the channel.
    for (const bool enabled : {true, false, true}) {
        EngineChannelFactory::SetDeleteEnabled(channel, enabled);
    }
    EXPECT_THAT(journal.Take(), IsEmpty());

    EngineChannelFactory::Destroy(channel);
    EXPECT_THAT(journal.Take(), ElementsAre("channel deleted"));
}

}  // namespace
}  // namespace Varnox::test
