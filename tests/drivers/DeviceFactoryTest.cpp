/*
 * Tests how a device factory finds a driver by name, fills in and checks its creation parameters
 * and builds the device. Toy parameters form a chain of dependent defaults, and a toy driver
 * counts its constructions and can be told to fail. Registrator objects enter drivers and
 * parameters into the registry for as long as they live, so the fixture's member provides "toy"
 * for each test. Results are compared as one text holding either the values or the error.
 */
#include "drivers/DeviceFactory.h"

#include <gtest/gtest.h>

#include "drivers/CreationParameters.h"
#include "drivers/Device.h"
#include "support/ErrorOf.h"

namespace Varnox::test {
namespace {

// RATE depends on CARD, and BLOCK on RATE.

struct Card : DeviceCreationParameterString {
    using DeviceCreationParameterString::DeviceCreationParameterString;
    // Called here rather than in a base constructor, where the virtual DefaultAsString() would not
    // yet reach this class.
    Card() { InitWithDefault(); }
    static String Name() { return "CARD"; }
    String Description() const override { return Name(); }
    optional<String> DefaultAsString(const ParameterTexts&) const override { return "fast"; }
};

// Names one dependency and hands out a prototype of it. The prototype is static, so the returned
// pointer stays valid and is shared by later calls.
template <class Dependency>
struct DependentInt : DeviceCreationParameterInt {
    using DeviceCreationParameterInt::DeviceCreationParameterInt;
    String Description() const override { return "Depends on " + Dependency::Name(); }
    std::map<String, DeviceCreationParameter*> DependsAsParameters() const override {
        static Dependency prototype;
        return {{Dependency::Name(), &prototype}};
    }
};

struct Rate : DependentInt<Card> {
    using DependentInt::DependentInt;
    static String Name() { return "RATE"; }
    optional<int> DefaultAsInt(const ParameterTexts& given) const override {
        // The given values hold strings in their quoted form. at() throws if CARD is absent, so
        // CARD has to be settled before this default is asked for.
        return given.at("CARD") == "'fast'" ? 96000 : 8000;
    }
};

struct Block : DependentInt<Rate> {
    using DependentInt::DependentInt;
    static String Name() { return "BLOCK"; }
    optional<int> DefaultAsInt(const ParameterTexts& given) const override {
        // Follows the rate in use, whether given or defaulted: 96000 gives 960, 8000 gives 80 and
        // 300 gives 3.
        return std::stoi(given.at("RATE")) / 100;
    }
    optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 2; }
    optional<int> RangeMaxAsInt(const ParameterTexts&) const override { return 4096; }
};

// With no default and no given value it ends up false.
struct Fail : DeviceCreationParameterBool {
    using DeviceCreationParameterBool::DeviceCreationParameterBool;
    static String Name() { return "FAIL"; }
    String Description() const override { return "Has no default"; }
    Device* Owner() const { return AttachedDevice<Device>(); }
};

struct Toy : Device {
    Toy(DriverParameters parameters, int* madeCount) : Device(std::move(parameters)) {
        // Counted before the possible throw, so the count tells whether the constructor was
        // reached at all.
        ++*madeCount;
        if (Parameter<Fail>().ValueAsBool()) throw Exception("The toy is broken");
    }
    static String Name() { return "toy"; }
    static String Description() { return "A toy"; }
    static String Version() { return "1.2"; }
    String Driver() const override { return Name(); }
    using Device::Parameter;
};

// Hides only Name(), under which it is registered; description and version are those of Toy.
struct Bare : Toy {
    using Toy::Toy;
    static String Name() { return "WITHOUT"; }
};

struct ToyFactory : DeviceFactory<ToyFactory, Toy, int*> {
    // A local static exists from its first use, so registrators can rely on it. Its text becomes
    // part of the error messages.
    static DriverRegistry& Registry() {
        static DriverRegistry registry("toy input");
        return registry;
    }
};

class DeviceFactoryTest : public testing::Test {
protected:
    /// The values of a new device, or why there is none.
    String Outcome(const ParameterTexts& given, const String& driver = "toy") {
        String values;
        // Creation failures arrive as text, leaving values empty, so the sum below is one or the
        // other.
        const String error = ErrorOf([&] {
            const auto device = ToyFactory::Create(driver, given, &madeCount);
            for (const auto& [name, parameter] : device->DeviceParameters()) {
                values += name + "=" + parameter->Value() + " ";
            }
        });
        return values + error;
    }

    ToyFactory::DriverRegistrator<Toy, Card, Rate, Block, Fail> toyDriver;
    int madeCount = 0;
};

TEST_F(DeviceFactoryTest, DefaultsFollowTheGivenValuesAndEachOther) {
    EXPECT_EQ(Outcome({}), "BLOCK=960 CARD='fast' FAIL=false RATE=96000 ");
    EXPECT_EQ(Outcome({{"CARD", "'slow'"}}), "BLOCK=80 CARD='slow' FAIL=false RATE=8000 ");
    // A given value replaces the default and feeds those depending on it; an unknown name is
    // ignored.
    EXPECT_EQ(Outcome({{"RATE", "300"}, {"UNKNOWN", "1"}}),
              "BLOCK=3 CARD='fast' FAIL=false RATE=300 ");
}

TEST_F(DeviceFactoryTest, ParametersAreAttachedToTheNewDevice) {
    const auto device = ToyFactory::Create("toy", {}, &madeCount);
    // Once built, a parameter can find its way back to the device that holds it.
    EXPECT_EQ(device->Parameter<Fail>().Owner(), device.get());
}

TEST_F(DeviceFactoryTest, BadValuesNeverReachTheDriver) {
    EXPECT_EQ(Outcome({{"BLOCK", "1"}}), "Invalid device parameter value: too small");
    EXPECT_EQ(Outcome({{"BLOCK", "4097"}}), "Invalid device parameter value: too big");
    EXPECT_EQ(Outcome({{"FAIL", "maybe"}}), "Invalid value for boolean Device parameter");
    // Values are checked before construction, so Toy's constructor was not entered even once.
    EXPECT_EQ(madeCount, 0);
}

TEST_F(DeviceFactoryTest, DriversFailureReachesTheCaller) {
    EXPECT_EQ(Outcome({{"FAIL", "true"}}), "The toy is broken");
}

TEST_F(DeviceFactoryTest, DescribesDriversAndTheirParameters) {
    EXPECT_EQ(ToyFactory::GetDriverDescription("toy"), "A toy");
    EXPECT_EQ(ToyFactory::GetDriverVersion("toy"), "1.2");
    EXPECT_EQ(ToyFactory::GetDriverParameter("toy", "BLOCK")->Value(), "960");

    // Each call returns fresh parameters, so this change must not show up in the next one.
    ToyFactory::GetAvailableDriverParameters("toy").at("RATE")->SetValue("1");
    EXPECT_EQ(ToyFactory::GetAvailableDriverParameters("toy").at("RATE")->Value(), "96000");
}

TEST_F(DeviceFactoryTest, UnknownNamesAreRefused) {
    // Driver names are case-sensitive.
    const String noDriver = "There is no toy input driver 'TOY'.";
    EXPECT_EQ(Outcome({}, "TOY"), noDriver);
    EXPECT_EQ(ErrorOf([] { ToyFactory::GetDriverVersion("TOY"); }), noDriver);
    EXPECT_EQ(ErrorOf([] { ToyFactory::GetAvailableDriverParameters("TOY"); }), noDriver);
    EXPECT_EQ(ErrorOf([] { ToyFactory::GetDriverParameter("TOY", "RATE"); }), noDriver);
    EXPECT_EQ(ErrorOf([] { ToyFactory::GetDriverParameter("toy", "X"); }),
              "Toy input driver 'toy' does not have a parameter 'X'.");
    // A parameter factory with nothing registered refuses even a plain name.
    EXPECT_EQ(ErrorOf([] { DeviceParameterFactory().Create("X", String("1")); }),
              "No such parameter: 'X'.");
    EXPECT_EQ(ToyFactory::AvailableDriversAsString(), "toy");
}

TEST_F(DeviceFactoryTest, DriversAndParametersExistWhileTheirRegistratorsDo) {
    {
        const ToyFactory::InnerFactoryRegistrator<Bare> driver;
        // Names are listed in character order, which puts capitals first.
        EXPECT_EQ(ToyFactory::AvailableDriversAsString(), "WITHOUT,toy");
        {
            // The same parameter registered twice must neither clash on entry nor on removal.
            const ToyFactory::ParameterRegistrator<Bare, Fail> parameter, again;
            EXPECT_EQ(Outcome({{"FAIL", "0"}}, "WITHOUT"), "FAIL=false ");
        }
        // With both registrators gone the driver remains known, but the same request now fails.
        EXPECT_EQ(Outcome({{"FAIL", "0"}}, "WITHOUT"),
                  "Driver 'WITHOUT' does not have any parameters.");
    }
    EXPECT_EQ(ToyFactory::AvailableDriversAsString(), "toy");
}

}  // namespace
}  // namespace Varnox::test
