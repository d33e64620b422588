/*
 * Covers the text and typed interfaces of device parameters, both those changeable at run time and
 * those used for creation. Small subclasses supply ranges, possible values, defaults and
 * dependencies. Shared helpers feed in texts one after another or condense a parameter's
 * properties into a line. Other tests cover read-only parameters, reactions to a new value and
 * overloads chosen by argument type.
 */
#include <gtest/gtest.h>

#include <climits>

#include "drivers/CreationParameters.h"
#include "drivers/RuntimeParameters.h"
#include "support/ErrorOf.h"

namespace Varnox::test {
namespace {

using Strings = std::vector<String>;

// A refused value is recognised by its exact message, so these texts must match the thrown ones to
// the letter.
const String kReadOnly = "Device parameter is read only";
const String kTooSmall = "Invalid device parameter value: too small";
const String kTooBig = "Invalid device parameter value: too big";
const String kNotPossible = "Invalid device parameter value: not in set of possible values";
const String kNotBoolean = "Invalid value for boolean Device parameter";
const String kBadList =
    "Invalid form, all individual strings should be encapsulated into apostrophes, separated by "
    "commas";

// Supplies what the bases leave open, and turns the read-only answer into a public flag that a
// test can flip on a living parameter.
template <class Base>
struct Concrete : Base {
    using Base::Base;
    String Description() const override { return "A parameter"; }
    bool Fix() const override { return fix; }
    bool fix = false;
};

struct RuntimeInt : Concrete<DeviceRuntimeParameterInt> {
    using Concrete::Concrete;
    optional<int> RangeMinAsInt() const override { return 1; }
    optional<int> RangeMaxAsInt() const override { return 100; }
    // Includes both ends of the range but leaves gaps, so 2 passes the range check and fails this
    // one.
    std::vector<int> PossibilitiesAsInt() const override { return {1, 12, 64, 100}; }
};

struct RuntimeFloat : Concrete<DeviceRuntimeParameterFloat> {
    using Concrete::Concrete;
    optional<float> RangeMinAsFloat() const override { return -0.5f; }
    optional<float> RangeMaxAsFloat() const override { return 2.0f; }
    // Neither end of the range is listed here, so being in range is not enough.
    std::vector<float> PossibilitiesAsFloat() const override { return {0.25f, 1.5f}; }
};

struct RuntimeString : Concrete<DeviceRuntimeParameterString> {
    using Concrete::Concrete;
    Strings PossibilitiesAsString() const override { return {"a", "b c"}; }
};

/// Its maximum follows the value given for SIZE.
struct CreationInt : Concrete<DeviceCreationParameterInt> {
    using Concrete::Concrete;
    // Runs in this constructor so that the DefaultAsInt() below is the one called; the value
    // starts as 2.
    CreationInt() { InitWithDefault(); }
    optional<int> DefaultAsInt(const ParameterTexts&) const override { return 2; }
    optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 1; }
    optional<int> RangeMaxAsInt(const ParameterTexts& given) const override {
        // Without SIZE the maximum is 4; with SIZE given as "9" it is 9.
        return given.contains("SIZE") ? std::stoi(given.at("SIZE")) : 4;
    }
    std::vector<int> PossibilitiesAsInt(const ParameterTexts&) const override { return {1, 2, 4}; }
    std::map<String, DeviceCreationParameter*> DependsAsParameters() const override {
        // Null prototypes will do, because these tests ask only for the names. The map sorts them,
        // so CARD is reported before SIZE.
        return {{"SIZE", nullptr}, {"CARD", nullptr}};
    }
};

struct CreationFloat : Concrete<DeviceCreationParameterFloat> {
    using Concrete::Concrete;
    optional<float> DefaultAsFloat(const ParameterTexts&) const override { return 0.5f; }
    optional<float> RangeMaxAsFloat(const ParameterTexts&) const override { return 1.0f; }
};

struct CreationString : Concrete<DeviceCreationParameterString> {
    using Concrete::Concrete;
    optional<String> DefaultAsString(const ParameterTexts&) const override { return "Piano"; }
};

struct CreationStrings : Concrete<DeviceCreationParameterStrings> {
    using Concrete::Concrete;
    // The default may hold an element, "r", that is not among the possibilities; it is reported as
    // it stands.
    Strings DefaultAsStrings(const ParameterTexts&) const override { return {"l", "r"}; }
    Strings PossibilitiesAsString(const ParameterTexts&) const override { return {"l"}; }
};

/// Sets each text in turn and expects the new value or, leaving the old one, the error.
void ExpectOutcomes(DeviceRuntimeParameter&& parameter,
                    std::initializer_list<std::pair<String, String>> cases) {
    // The cases share one parameter, so each starts from the value its predecessor left, and their
    // order matters.
    for (const auto& outcome : cases) {
        SCOPED_TRACE(outcome.first);
        const String before = parameter.Value();
        const String error = ErrorOf([&] { parameter.SetValue(outcome.first); });
        // An empty error means success, and then the parameter's own text is compared, which shows
        // how the input was normalised.
        EXPECT_EQ(error.empty() ? parameter.Value() : error, outcome.second);
        // A refused text must not leave a half-made change behind.
        EXPECT_TRUE(error.empty() || parameter.Value() == before);
    }
}

String OrDash(const optional<String>& text) {
    // The dash tells a property that is not set from one that is an empty text.
    return text ? *text : "-";
}

// Builds type, minimum, maximum and possibilities in this order, with [] marking a parameter that
// holds several values: "INT 1 100 1,12,64,100".
String Properties(const DeviceRuntimeParameter& parameter) {
    return parameter.Type() + (parameter.Multiplicity() ? "[] " : " ") +
           OrDash(parameter.RangeMin()) + " " + OrDash(parameter.RangeMax()) + " " +
           OrDash(parameter.Possibilities());
}

TEST(DeviceParameter, BooleanTakesWordsAndDigitsInAnyQuotes) {
    // Case does not matter and quotes are dropped even when unpaired, as in the last case. Words
    // other than true and false are refused rather than taken as false.
    ExpectOutcomes(Concrete<DeviceRuntimeParameterBool>(false), {{"TRUE", "true"},
                                                                 {"False", "false"},
                                                                 {"'1'", "true"},
                                                                 {"yes", kNotBoolean},
                                                                 {"", kNotBoolean},
                                                                 {"\"0", "false"}});
}

TEST(DeviceParameter, IntegerIsReadLenientlyAndClamped) {
    // Reading stops at the first character that does not fit, and text without digits gives 0.
    // 4294967298 is 2^32 + 2: wrapping would give 2, but the value goes to the int limit.
    ExpectOutcomes(Concrete<DeviceRuntimeParameterInt>(7),
                   {{"'64'", "64"},
                    {" +12abc", "12"},
                    {"abc", "0"},
                    {"4294967298", std::to_string(INT_MAX)},
                    {"-99999999999999999999", std::to_string(INT_MIN)}});
}

TEST(DeviceParameter, FloatIsReadUpToTheEndOfItsNumber) {
    // The exponent belongs to the number, so -1.25e2 becomes -125, while a comma ends it and
    // leaves 3.
    ExpectOutcomes(
        Concrete<DeviceRuntimeParameterFloat>(7),
        {{"'0.5'", "0.5"}, {"abc", "0"}, {" -1.25e2x", "-125"}, {"", "0"}, {"3,9", "3"}});
}

TEST(DeviceParameter, NumbersAreCheckedAgainstRangeThenPossibilities) {
    // 0 is both below the range and missing from the list; the answer "too small" shows that the
    // range is checked first.
    ExpectOutcomes(
        RuntimeInt(12),
        {{"0", kTooSmall}, {"101", kTooBig}, {"2", kNotPossible}, {"1", "1"}, {"100", "100"}});
    ExpectOutcomes(RuntimeFloat(0),
                   {{"-0.6", kTooSmall}, {"2.1", kTooBig}, {"1", kNotPossible}, {"1.5", "1.5"}});
    // No SIZE is given, so the maximum is 4 and 5 is too big. The message for 3 is spelled with a
    // capital D, unlike its run-time counterpart.
    ExpectOutcomes(CreationInt(),
                   {{"0", kTooSmall},
                    {"5", kTooBig},
                    {"3", "Invalid Device parameter value: not in set of possible values"},
                    {"4", "4"}});
    ExpectOutcomes(CreationFloat(), {{"9", "9"}});
}

TEST(DeviceParameter, StringLosesOnePairOfQuotesAndMayHoldNoOthers) {
    // Only a matching pair is removed: in 'mixed" the marks differ, so the first remains and is
    // refused. Double quotes come back as single ones. Quotes inside the text are refused even
    // when the outer pair is fine.
    ExpectOutcomes(RuntimeString("old"), {{"'Piano'", "'Piano'"},
                                          {"\"A B\"", "'A B'"},
                                          {"Pi'ano", "Character -> ' <- not allowed"},
                                          {"'a\"b'", "Character -> \" <- not allowed"},
                                          {"'mixed\"", "Character -> ' <- not allowed"},
                                          {"'", "''"},
                                          {"bare", "'bare'"},
                                          {"", "''"}});
}

TEST(DeviceParameter, ListNeedsEveryElementQuoted) {
    // Either mark may open or close an element, so the third case splits into a, an empty text and
    // ",c", whose comma is data. Text without any quotes is one element, comma included. A blank
    // after a comma, a trailing comma or a missing one between elements is refused, while empty
    // text is an empty list.
    ExpectOutcomes(Concrete<DeviceRuntimeParameterStrings>(Strings{}),
                   {{"'a','b'", "'a','b'"},
                    {"a,b", "'a,b'"},
                    {"'a\",\"',',c'", "'a','',',c'"},
                    {"'a', 'b'", kBadList},
                    {"'a',", kBadList},
                    {"'a", kBadList},
                    {"'a''b'", kBadList},
                    {"a,'b'", kBadList},
                    {"", ""}});
}

TEST(DeviceParameter, ReportsItsTypeRangeAndPossibilities) {
    // A plain boolean, like a plain integer, has no limits or list to report.
    EXPECT_EQ(Properties(Concrete<DeviceRuntimeParameterBool>(true)), "BOOL - - -");
    EXPECT_EQ(Properties(Concrete<DeviceRuntimeParameterInt>(0)), "INT - - -");
    EXPECT_EQ(Properties(RuntimeInt(1)), "INT 1 100 1,12,64,100");
    EXPECT_EQ(Properties(RuntimeFloat(1)), "FLOAT -0.5 2 0.25,1.5");
    // Strings are quoted in the list, so a blank within "b c" stays unambiguous.
    EXPECT_EQ(Properties(RuntimeString("")), "STRING - - 'a','b c'");
    EXPECT_EQ(Properties(CreationInt()), "INT 1 4 1,2,4");
    // Minimum and maximum are independent: a missing one shows as a dash beside the other.
    EXPECT_EQ(Properties(CreationFloat()), "FLOAT - 1 -");
    EXPECT_EQ(Properties(CreationStrings()), "STRING[] - - 'l'");
}

TEST(DeviceParameter, ReportsItsDefaultAndDependencies) {
    EXPECT_EQ(CreationInt().ValueAsInt(), 2);
    EXPECT_EQ(OrDash(CreationInt().Default()), "2");
    EXPECT_EQ(OrDash(CreationFloat().Default()), "0.5");
    EXPECT_EQ(OrDash(CreationString().Default()), "'Piano'");
    EXPECT_EQ(OrDash(CreationStrings().Default()), "'l','r'");
    // Without an override there is no default, which differs from an empty text.
    EXPECT_EQ(OrDash(Concrete<DeviceCreationParameterStrings>().Default()), "-");

    EXPECT_EQ(OrDash(CreationInt().Depends()), "CARD,SIZE");
    EXPECT_EQ(OrDash(CreationFloat().Depends()), "-");
    // The limits can be asked for with other values in hand, without changing the parameter: SIZE
    // 9 raises the maximum from 4 to 9.
    EXPECT_EQ(OrDash(CreationInt().RangeMax({{"SIZE", "9"}})), "9");
}

TEST(DeviceParameter, ReadOnlyIsRefusedBeforeTheTextIsRead) {
    Concrete<DeviceRuntimeParameterBool> flag(true);
    RuntimeString runtime("old");
    // The constructor reads text in the quoted form, so the stored value is old without quotes.
    CreationString creation("'old'");
    flag.fix = runtime.fix = creation.fix = true;

    // Nonsense would otherwise bring the boolean error; getting the read-only one proves which
    // check comes first.
    EXPECT_EQ(ErrorOf([&] { flag.SetValue("nonsense"); }), kReadOnly);
    EXPECT_EQ(ErrorOf([&] { flag.SetValue(false); }), kReadOnly);
    // For a run-time string the typed setter is barred as well.
    EXPECT_EQ(ErrorOf([&] { runtime.SetValueAsString("new"); }), kReadOnly);
    EXPECT_EQ(ErrorOf([&] { creation.SetValue("new"); }), kReadOnly);
    EXPECT_EQ(creation.ValueAsString(), "old");

    // For a creation string, read-only bars the text setter only; the typed one still stores the
    // value.
    creation.SetValueAsString("new");
    EXPECT_EQ(creation.ValueAsString(), "new");
}

TEST(DeviceParameter, ReactionSeesTheOldValueAndMayRefuseTheNew) {
    struct Rising : RuntimeInt {
        using RuntimeInt::RuntimeInt;
        // Runs before the new value is stored, so ValueAsInt() is still the old one, and throwing
        // keeps it. From 12 the step to 64 passes, and then 12 is below 64 and is refused.
        void OnSetValue(int next) override {
            if (next < ValueAsInt()) throw Exception("Only upward");
        }
    };
    ExpectOutcomes(Rising(12), {{"64", "64"}, {"12", "Only upward"}});
}

TEST(DeviceParameter, StringLiteralIsTextNotTrue) {
    // In C++ a literal converts to bool more readily than to a string class, and the pointer would
    // count as true. A separate path for character pointers is needed to read the word.
    Concrete<DeviceCreationParameterBool> flag("false");
    EXPECT_FALSE(flag.ValueAsBool());
    // Set to true first, so that the next call has something to change.
    flag.SetValue(true);
    flag.SetValue("false");
    EXPECT_FALSE(flag.ValueAsBool());
}

}  // namespace
}  // namespace Varnox::test
