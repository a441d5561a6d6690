// SPDX-License-Identifier: Apache-2.0
#include "automation/component_object.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "text/ascii.h"
#include "text/code_page.h"

namespace kestrane {

namespace {

// The whole text must be a number: blanks are trimmed, then std::from_chars must consume every
// byte, so " 12 " gives 12 while "12abc", "" and all-blank text give nothing.
std::optional<double> ParseNumber(const std::u16string& s) {
    const std::string utf8 = Utf16ToUtf8(s);
    const std::string_view ascii = TrimAsciiBlanks(utf8);
    if (ascii.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// std::nearbyint in the default rounding mode (halves to even), without
// libm. Its one call here made libm one of kestrane-cli's own libraries,
// which the dynamic loader searches ahead of libcurl's for each symbol that
// any library binds at start-up: about 280,000 instructions a run, 1.5 % of
// a whole parse. From 2^52 up every double is whole; below it, adding 2^52
// and taking it away again rounds to a whole number as the FPU rounds.
double RoundHalfToEven(double d) {
    constexpr double kAllWholeFrom = 4503599627370496.0;  // 2^52
    // The test is negated so that NaN, which fails every comparison, is handed back unchanged
    // along with the infinities.
    if (!(std::fabs(d) < kAllWholeFrom)) return d;        // whole already, infinite or NaN
    // Below 2^52 the sum lands where doubles are one apart, so the addition rounds: 2.5 + 2^52
    // becomes 2^52 + 2 and gives 2, and 3.5 gives 4. Working on the magnitude and restoring the
    // sign keeps -2.5 at -2 and -0.0 negative.
    return std::copysign((std::fabs(d) + kAllWholeFrom) - kAllWholeFrom, d);
}

// Without a format, std::to_chars writes the shortest text that reads back as the same double; if
// it fails, the text is empty.
std::u16string NumberText(double d) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) return {};
    return Utf8ToUtf16(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace

namespace {

std::optional<Variant> Convert(const Variant& v, ParamKind kind, CallOutcome& outcome) {
    using K = Variant::Kind;
    const K from = v.GetKind();
    // This numeric view is shared by the int, double and bool cases: empty reads 0, true reads -1
    // as automation's true does, and a string must parse whole.
    auto asDouble = [&]() -> std::optional<double> {
        switch (from) {
            case K::kEmpty: return 0.0;
            case K::kInt: return static_cast<double>(v.Int());
            case K::kDouble: return v.Double();
            case K::kBool: return v.Bool() ? -1.0 : 0.0;
            case K::kString: {
                auto d = ParseNumber(v.String());
                // A text that is not a number is a type mismatch, while a byte array or object is
                // the wrong kind of argument.
                if (!d) outcome = CallOutcome::kTypeMismatch;
                return d;
            }
            default: outcome = CallOutcome::kBadArgumentKind; return std::nullopt;
        }
    };
    switch (kind) {
        case ParamKind::kAny:
            return v;
        case ParamKind::kInt: {
            const auto d = asDouble();
            if (!d) return std::nullopt;
            const double r = RoundHalfToEven(*d);
            // The value is rounded first and then range-checked: 2147483647.4 rounds to 2147483647
            // and fits, 2147483647.5 rounds to 2147483648 and overflows, and NaN fails both
            // comparisons and overflows too.
            if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
                outcome = CallOutcome::kOverflow;
                return std::nullopt;
            }
            return Variant(static_cast<std::int32_t>(r));
        }
        case ParamKind::kDouble: {
            const auto d = asDouble();
            if (!d) return std::nullopt;
            return Variant(*d);
        }
        case ParamKind::kBool: {
            const auto d = asDouble();
            if (!d) return std::nullopt;
            // Any nonzero number is true, so "0" is false and "2" or -1 are true.
            return Variant(*d != 0);
        }
        case ParamKind::kString:
            switch (from) {
                case K::kEmpty: return Variant(std::u16string());
                // Numbers become their shortest decimal text: 5 gives "5" and 0.1 gives "0.1".
                case K::kInt: return Variant(NumberText(v.Int()));
                case K::kDouble: return Variant(NumberText(v.Double()));
                // Booleans become "True" or "False", not -1 or 0.
                case K::kBool: return Variant(std::u16string(v.Bool() ? u"True" : u"False"));
                case K::kString: return v;
                default: outcome = CallOutcome::kBadArgumentKind; return std::nullopt;
            }
        case ParamKind::kByteArray:
            if (from == K::kByteArray) return v;
            outcome = CallOutcome::kBadArgumentKind;
            return std::nullopt;
        case ParamKind::kObject:
            // An empty argument stands for no object and becomes an empty reference.
            if (from == K::kObject || from == K::kEmpty) return from == K::kEmpty ? Variant(ObjectRef()) : v;
            outcome = CallOutcome::kBadArgumentKind;
            return std::nullopt;
    }
    // This is reached only for a kind value outside the enumerators.
    return std::nullopt;
}

}  // namespace

ConvertedValue ConvertVariant(const Variant& v, ParamKind kind) {
    CallOutcome why = CallOutcome::kSuccess;
    auto value = Convert(v, kind, why);
    // Convert leaves the reason unset only for an unlisted kind, and that case is reported as the
    // wrong kind of argument.
    if (!value && why == CallOutcome::kSuccess) why = CallOutcome::kBadArgumentKind;
    return {std::move(value), why};
}

// Members are appended in order and never removed; Invoke scans them in this order, so the first
// declaration of a name and kind wins.
void ComponentObject::DeclareGet(std::string name, std::vector<Param> params, Body body) {
    m_members.push_back({std::move(name), CallKind::kGet, std::move(params), std::move(body)});
}

void ComponentObject::DeclarePut(std::string name, std::vector<Param> params, Body body) {
    m_members.push_back({std::move(name), CallKind::kPut, std::move(params), std::move(body)});
}

void ComponentObject::DeclareMethod(std::string name, std::vector<Param> params, Body body) {
    m_members.push_back({std::move(name), CallKind::kMethod, std::move(params), std::move(body)});
}

CallResult ComponentObject::Invoke(std::string_view name, CallKind kind, std::span<const Variant> args) {
    const Member* member = nullptr;
    bool nameKnown = false;
    // The scan matches names in any letter case; a name found only under another call kind is
    // remembered, so the failure says member not found rather than unknown name.
    for (const Member& m : m_members) {
        if (!EqualIgnoringAsciiCase(m.name, name)) continue;
        nameKnown = true;
        // A method can also be read like a property, as automation allows.
        if (m.kind == kind || (kind == CallKind::kGet && m.kind == CallKind::kMethod)) {
            member = &m;
            break;
        }
    }
    // For example, writing to a name declared only as readable gives kMemberNotFound, while a name
    // declared nowhere gives kUnknownName.
    if (member == nullptr) return {nameKnown ? CallOutcome::kMemberNotFound : CallOutcome::kUnknownName, {}};
    if (args.size() > member->params.size()) return {CallOutcome::kTooManyArguments, {}};

    std::vector<Variant> converted;
    converted.reserve(member->params.size());
    // The body always receives exactly as many arguments as there are parameters, so it can index
    // each one: an absent optional one arrives as an empty variant, and an absent required one
    // fails the call.
    for (std::size_t i = 0; i < member->params.size(); ++i) {
        const Param& p = member->params[i];
        if (i >= args.size()) {
            if (!p.optional) return {CallOutcome::kParamNotOptional, {}};
            converted.emplace_back();
            continue;
        }
        ConvertedValue value = ConvertVariant(args[i], p.kind);
        // The first argument that does not convert ends the call with its reason, and no body
        // runs.
        if (!value.value) return {value.why, {}};
        converted.push_back(std::move(*value.value));
    }
    try {
        // Only ComponentError and bad_alloc are caught here; a ComponentError keeps its outcome
        // and words, and any other exception leaves Invoke.
        return {CallOutcome::kSuccess, member->body(converted)};
    } catch (const ComponentError& e) {
        return {e.outcome, {}, e.description};
    } catch (const std::bad_alloc&) {
        return {CallOutcome::kOtherFailure, {}};
    }
}

}  // namespace kestrane
