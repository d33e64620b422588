// Run before every test that uses the control port, to say once why none of them can run.

#include <gmock/gmock.h>

#include "support/PortHolder.h"

namespace Varnox::test {
namespace {

TEST(ControlPort, IsFree) {
    const std::string holder = PortHolder(8888);
    EXPECT_TRUE(holder.empty()) << holder << "; no test that uses it can run meanwhile.";
}

}  // namespace
}  // namespace Varnox::test
