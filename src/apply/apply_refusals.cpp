/*
 * Looks up a refusal's texts by using its enumeration value as the index, which the compile-time
 * checks here make valid.
 */
#include "apply/apply_refusals.h"

namespace tavrin {

namespace {
constexpr bool inEnumerationOrder()
{
    for (std::size_t i = 0; i < applyRefusalTable.size(); ++i) {
        if (static_cast<std::size_t>(applyRefusalTable[i].refusal) != i)
            return false;
    }
    return true;
}
static_assert(inEnumerationOrder(), "one row per refusal, in the order of the enumeration");
// writeFailed has to stay the last enumerator for this count to hold.
static_assert(applyRefusalTable.size() == static_cast<std::size_t>(ApplyRefusal::writeFailed) + 1);
} // namespace

const ApplyRefusalRow& applyRefusalRow(ApplyRefusal refusal)
{
    return applyRefusalTable[static_cast<std::size_t>(refusal)];
}

} // namespace tavrin
