// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "automation/component_library.h"
#include "automation/component_object.h"
#include "automation/dispatch.h"
#include "text/code_page.h"
#include "support/scoped_creation_failure.h"

namespace kestrane {
namespace {

// Gadget gives the tests a read-write string property, a read-only int property, a double
// property, a property that returns the object itself, and two methods. Add takes one required int
// and one the caller may omit. Fail throws whatever outcome it is given. In each declaration the
// bool after a parameter's kind marks it as one that may be omitted, and an omitted argument
// arrives empty, as Add's IsEmpty check shows.
class Gadget : public ComponentObject {
public:
    Gadget() {
        DeclareGet("Name", {}, [this](std::vector<Variant>&) { return Variant(m_name); });
        DeclarePut("Name", {{ParamKind::kString, false}}, [this](std::vector<Variant>& a) {
            m_name = a[0].String();
            return Variant();
        });
        DeclareGet("ReadOnly", {}, [](std::vector<Variant>&) { return Variant(std::int32_t{7}); });
        DeclareGet("Pi", {}, [](std::vector<Variant>&) { return Variant(3.9); });
        // shared_from_this needs the Gadget to be owned by a shared_ptr, which the factory
        // registered in SetUp provides through make_shared.
        DeclareGet("Self", {}, [this](std::vector<Variant>&) { return Variant(ObjectRef(shared_from_this())); });
        DeclareMethod("Add", {{ParamKind::kInt, false}, {ParamKind::kInt, true}}, [](std::vector<Variant>& a) {
            return Variant(a[0].Int() + (a[1].IsEmpty() ? 0 : a[1].Int()));
        });
        DeclareMethod("Fail", {{ParamKind::kInt, false}}, [](std::vector<Variant>& a) -> Variant {
            // The int argument is cast straight to a CallOutcome, so a test can pick the outcome
            // the layer reports. "asked to fail" becomes the call's description.
            throw ComponentError{static_cast<CallOutcome>(a[0].Int()), "asked to fail"};
        });
    }

private:
    std::u16string m_name = u"gadget";
};

class AutomationTest : public ::testing::Test {
protected:
    // The library is initialised on the test's thread before the factory is registered and an
    // object is created. The last test shows that creation on a thread that has not initialised
    // yields an empty reference.
    void SetUp() override {
        InitializeComponentLibrary();
        RegisterComponent("Test.Gadget", [] { return std::make_shared<Gadget>(); });
        gadget = CreateComponent("Test.Gadget");
        ASSERT_TRUE(gadget);
    }
    ObjectRef gadget;
};

// Outcome texts come back in the ANSI code page and are converted to UTF-8 so they can be compared
// with the literals in this file.
std::string Last() { return AnsiToUtf8(CallOutcomeText(LastCallOutcome())); }

TEST_F(AutomationTest, EveryOutcomeTheLayerReports) {
    using K = CallKind;
    // An object wrapped in a Variant, which Add cannot take as an int argument.
    const Variant obj = Variant(ObjectRef(gadget));
    // Each case states the outcome text a call must leave behind. "aDD" with one argument gives 2
    // because the omitted second one counts as 0. Self returns an object, so asking it for an int
    // gives 0. 1e12 does not fit 32 bits. ReadOnly declares no put, so writing to it finds no
    // member.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string want;
        std::string why = "";  // the component's own words, kept beside the outcome
    } cases[] = {
        {"success", [&] { EXPECT_EQ(CallForInt(gadget, "Add", K::kMethod, {Variant(2), Variant(3)}), 5); }, ""},
        {"names ignore case", [&] { EXPECT_EQ(CallForInt(gadget, "aDD", K::kMethod, {Variant(2)}), 2); }, ""},
        {"no instance", [&] { EXPECT_EQ(CallForInt(ObjectRef(), "Add", K::kMethod, {Variant(1)}), 0); }, "对象为空"},
        {"unknown name", [&] { CallMember(gadget, "Nope", K::kGet); }, "未找到指定属性或方法"},
        {"too many arguments", [&] { CallMember(gadget, "Add", K::kMethod, {Variant(1), Variant(2), Variant(3)}); },
         "提供了过多的参数"},
        {"argument of a kind the call cannot pass", [&] { CallMember(gadget, "Add", K::kMethod, {obj}); },
         "参数数据类型错误"},
        {"result of the wrong kind", [&] { EXPECT_EQ(CallForInt(gadget, "Self", K::kGet), 0); },
         "执行成功，但返回值类型不匹配"},
        {"required argument missing", [&] { CallMember(gadget, "Add", K::kMethod); }, "必需的参数数据被省略"},
        {"text that is no number", [&] { CallMember(gadget, "Add", K::kMethod, {Variant(u"x")}); }, "类型不匹配"},
        {"number too large", [&] { CallMember(gadget, "Add", K::kMethod, {Variant(1e12)}); }, "溢出"},
        {"write to a read-only property", [&] { CallMember(gadget, "ReadOnly", K::kPut, {Variant(1)}); },
         "未找到指定成员"},
        {"component raised an error",
         [&] { CallMember(gadget, "Fail", K::kMethod, {Variant(static_cast<std::int32_t>(CallOutcome::kException))}); },
         "发现异常", "asked to fail"},
        {"component raised an error for a result",
         [&] { CallForInt(gadget, "Fail", K::kMethod, {Variant(static_cast<std::int32_t>(CallOutcome::kOverflow))}); }, "溢出",
         "asked to fail"},
    };
    for (const Case& c : cases) {
        // A failure with a description is recorded before each call. A case that expects empty
        // texts therefore proves the call cleared both the outcome and its description, and did
        // not merely leave them unset.
        SetLastCallOutcome(CallOutcome::kOtherFailure, "an earlier failure");
        c.call();
        EXPECT_EQ(Last(), c.want) << c.what;
        EXPECT_EQ(LastCallDescription(), c.why) << c.what;
    }
}

TEST_F(AutomationTest, ComponentReportedFailuresKeepTheirTexts) {
    // These outcomes arise only when a component raises them, so Fail is asked to throw each one
    // and the reported text must match it.
    const std::pair<CallOutcome, const char*> reported[] = {
        {CallOutcome::kBadParamCount, "参数数目错误"},   {CallOutcome::kBadVarType, "参数类型值无效"},
        {CallOutcome::kNoNamedArgs, "不支持命名参数"},   {CallOutcome::kParamNotFound, "未找到指定参数"},
        {CallOutcome::kOtherFailure, "其他原因调用失败"},
    };
    for (const auto& [outcome, text] : reported) {
        CallMember(gadget, "Fail", CallKind::kMethod, {Variant(static_cast<std::int32_t>(outcome))});
        EXPECT_EQ(Last(), text);
    }
    // No call in these tests can cause these two outcomes, so only their texts are checked.
    EXPECT_EQ(AnsiToUtf8(CallOutcomeText(CallOutcome::kNoAutomationInterface)), "指定对象没有调用接口");
    EXPECT_EQ(AnsiToUtf8(CallOutcomeText(CallOutcome::kNoTypeInformation)), "指定对象没有类型信息");
}

TEST_F(AutomationTest, ConversionsOfArgumentsAndResults) {
    // A number passed to the string property is stored as its decimal text, here "42".
    CallMember(gadget, "Name", CallKind::kPut, {Variant(42)});  // a number for a string property
    EXPECT_EQ(CallForText(gadget, "Name", CallKind::kGet), Text("42"));
    CallMember(gadget, "Name", CallKind::kPut, {TextArg(Text::FromUtf8("中文"))});
    EXPECT_EQ(CallForText(gadget, "Name", CallKind::kGet), Text::FromUtf8("中文"));
    // A double result asked for as an int is truncated toward zero, so 3.9 gives 3. Whole-number
    // arguments, by contrast, are rounded, as the next test shows.
    EXPECT_EQ(CallForInt(gadget, "Pi", CallKind::kGet), 3);  // truncated toward zero
    EXPECT_EQ(CallForObject(gadget, "Self", CallKind::kGet), gadget);
    // Blanks around a number in text are accepted, so " 7 " converts to 7, and the omitted second
    // argument adds 0.
    EXPECT_EQ(CallForInt(gadget, "Add", CallKind::kMethod, {Variant(u" 7 ")}), 7);
}

// A number passed where a whole one is wanted is rounded halves to even, as
// std::nearbyint rounds, and must then fit 32 bits.
TEST(ConvertVariantTest, WholeNumbersRoundHalvesToEvenAndFitThirtyTwoBits) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::optional<std::int32_t> out;  // none: an overflow
    };
    // 2147483647.5 rounds to 2147483648, one past the 32-bit maximum, so it overflows.
    // -2147483648.5 rounds to the even -2147483648, which fits. 0.49999999999999994 is the largest
    // double below 0.5 and must give 0, which adding 0.5 and flooring would not give.
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {0.49999999999999994, 0},
        {1.4999999999999998, 1},
        {2147483647.49, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
        {-2147483649.5, std::nullopt},
        {4503599627370497.0, std::nullopt},
        {1e300, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const ConvertedValue v = ConvertVariant(Variant(c.in), ParamKind::kInt);
        if (c.out) {
            ASSERT_TRUE(v.value);
            EXPECT_EQ(v.value->Int(), *c.out);
        } else {
            EXPECT_FALSE(v.value);
            EXPECT_EQ(v.why, CallOutcome::kOverflow);
        }
    }

    // Whole and half numbers, the doubles either side of them and numbers of
    // any size up to 2^34 either way, against std::nearbyint itself.
    std::mt19937_64 random(20261213);
    // On even rounds an integer within ±2^35 halved gives whole and half numbers up to ±2^34. On
    // odd rounds a fraction scaled by 2^-4 to 2^34 gives numbers of any size in that range.
    std::uniform_int_distribution<std::int64_t> halves(-(std::int64_t{1} << 35), std::int64_t{1} << 35);
    std::uniform_real_distribution<double> fraction(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-4, 34);
    std::uniform_int_distribution<int> nudge(-1, 1);
    for (int i = 0; i < 200000; ++i) {
        double d = i % 2 == 0 ? static_cast<double>(halves(random)) / 2 : std::ldexp(fraction(random), exponent(random));
        // nudge moves d to the neighbouring double below or above, or leaves it as it is, which
        // probes the values just either side of each half.
        if (const int n = nudge(random); n != 0) d = std::nextafter(d, n * kInf);
        const double expected = std::nearbyint(d);
        const ConvertedValue v = ConvertVariant(Variant(d), ParamKind::kInt);
        // The expected value decides the case: when it lies within the int32 range the conversion
        // must give exactly that value, and otherwise it must give no value.
        if (expected >= std::numeric_limits<std::int32_t>::min() && expected <= std::numeric_limits<std::int32_t>::max()) {
            ASSERT_TRUE(v.value) << d;
            ASSERT_EQ(v.value->Int(), static_cast<std::int32_t>(expected)) << d;
        } else {
            ASSERT_FALSE(v.value) << d;
        }
    }
}

TEST_F(AutomationTest, CreationCopyAndReleaseRecordNothing) {
    // kOverflow is recorded first and must survive copying, releasing and failed creations, which
    // shows that none of these records an outcome.
    SetLastCallOutcome(CallOutcome::kOverflow);
    ObjectRef copy = gadget;
    // The count is 2 because the fixture's gadget and copy share the object.
    EXPECT_EQ(copy.UseCount(), 2);
    copy.Release();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(CreateComponent("No.Such.Thing").IsEmpty());
    {
        // While failing is in scope, creating "Test.Gadget" yields an empty reference. After the
        // block ends, creation succeeds again.
        test::ScopedCreationFailure failing("Test.Gadget");
        EXPECT_TRUE(CreateComponent("Test.Gadget").IsEmpty());
    }
    EXPECT_FALSE(CreateComponent("Test.Gadget").IsEmpty());
    EXPECT_EQ(LastCallOutcome(), CallOutcome::kOverflow);
}

TEST_F(AutomationTest, OutcomesBelongToTheCallingThreadWhichMustInitialise) {
    SetLastCallOutcome(CallOutcome::kSuccess);
    // Inside this thread creation fails because the library was not initialised there, and the
    // outcome it records must not reach the main thread, whose kSuccess stays.
    std::thread other([] {
        EXPECT_TRUE(CreateComponent("Test.Gadget").IsEmpty());  // not initialised on this thread
        SetLastCallOutcome(CallOutcome::kException);
    });
    other.join();
    EXPECT_EQ(LastCallOutcome(), CallOutcome::kSuccess);
}

}  // namespace
}  // namespace kestrane
