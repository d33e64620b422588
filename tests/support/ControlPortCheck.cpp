// Linked into the test programs that use the control port. With the port taken, each of their
// tests would wait for it in vain and fail for reasons of its own, so none of them runs.

#include <gtest/gtest.h>

#include "support/PortHolder.h"

namespace Varnox::test {
namespace {

constexpr uint16_t kControlPort = 8888;

class ControlPortCheck : public testing::Environment {
public:
    void SetUp() override {
        const std::string holder = PortHolder(kControlPort);
        if (!holder.empty()) GTEST_FAIL() << holder << "; no test that uses it can run meanwhile.";
    }
};

[[maybe_unused]] testing::Environment* const kCheck =
    testing::AddGlobalTestEnvironment(new ControlPortCheck);

}  // namespace
}  // namespace Varnox::test
