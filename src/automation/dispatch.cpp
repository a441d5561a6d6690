// SPDX-License-Identifier: Apache-2.0
#include "automation/dispatch.h"

#include <cmath>

#include "automation/header_bytes.h"
#include "text/code_page.h"

namespace kestrane {

namespace {

// One member call: the outcome travels with the value, and nothing is recorded.
CallResult Invoke(const ObjectRef& object, std::string_view name, CallKind kind, const std::vector<Variant>& args) {
    // An empty reference fails here without reaching any component.
    if (!object) return {CallOutcome::kNoInstance, {}};
    return object->Invoke(name, kind, args);
}

// A successful call's result as `kind`; a result that does not convert makes
// the call a mismatch.
CallResult Expect(CallResult result, ParamKind kind) {
    // A failed call keeps its own outcome and words; only a successful one can turn into a
    // mismatch.
    if (result.outcome != CallOutcome::kSuccess) return result;
    ConvertedValue converted = ConvertVariant(result.value, kind);
    // The mismatch is found by this layer and carries no description, so LastCallDescription reads
    // empty afterwards.
    if (!converted.value) return {CallOutcome::kResultMismatch, {}};
    return {CallOutcome::kSuccess, std::move(*converted.value)};
}

// The thread's last-call record is written here, once per call.
Variant Record(CallResult result) {
    // Every CallMember and CallFor passes through here exactly once, so each call replaces the
    // thread's last outcome, success included.
    SetLastCallOutcome(result.outcome, std::move(result.description));
    return result.outcome == CallOutcome::kSuccess ? std::move(result.value) : Variant();
}

}  // namespace

Variant TextArg(const Text& text) { return Variant(AnsiToUtf16(text)); }

Variant CallMember(const ObjectRef& object, std::string_view name, CallKind kind, std::vector<Variant> args) {
    return Record(Invoke(object, name, kind, args));
}

std::int32_t CallForInt(const ObjectRef& object, std::string_view name, CallKind kind, std::vector<Variant> args) {
    CallResult result = Invoke(object, name, kind, args);
    // Numbers are truncated toward zero, not rounded.
    if (result.outcome == CallOutcome::kSuccess && result.value.GetKind() == Variant::Kind::kDouble) {
        // Truncation happens before Expect, which would otherwise round half to even: 2.7 gives 2,
        // -2.7 gives -2, and 3e9 becomes a result mismatch rather than an overflow.
        const double t = std::trunc(result.value.Double());
        const bool fits = t >= -2147483648.0 && t <= 2147483647.0;
        result = fits ? CallResult{CallOutcome::kSuccess, Variant(static_cast<std::int32_t>(t))}
                      : CallResult{CallOutcome::kResultMismatch, {}};
    }
    const Variant v = Record(Expect(std::move(result), ParamKind::kInt));
    // This returns 0 on any failure, so a caller tells a real 0 from a failure by LastCallOutcome.
    return v.GetKind() == Variant::Kind::kInt ? v.Int() : 0;
}

bool CallForBool(const ObjectRef& object, std::string_view name, CallKind kind, std::vector<Variant> args) {
    const Variant v = Record(Expect(Invoke(object, name, kind, args), ParamKind::kBool));
    return v.GetKind() == Variant::Kind::kBool && v.Bool();
}

Text CallForText(const ObjectRef& object, std::string_view name, CallKind kind, std::vector<Variant> args) {
    const Variant v = Record(Expect(Invoke(object, name, kind, args), ParamKind::kString));
    // Lone surrogates that a component used to keep raw bytes come back here as those bytes.
    return v.GetKind() == Variant::Kind::kString ? EncodeKeepingBytes(v.String()) : Text();
}

ObjectRef CallForObject(const ObjectRef& object, std::string_view name, CallKind kind, std::vector<Variant> args) {
    const Variant v = Record(Expect(Invoke(object, name, kind, args), ParamKind::kObject));
    return v.GetKind() == Variant::Kind::kObject ? v.Object() : ObjectRef();
}

}  // namespace kestrane
