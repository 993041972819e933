#pragma once

#include <QList>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillo {

// Values of a record that most records leave unset, kept together: only the
// values that are set take room, in one implicitly shared block, so a record
// whose values are all unset costs the size of an empty QList and no heap.
// Slot I holds a value of the I-th type: a std::optional (set when it has a
// value) or a list (set when not empty). An unset slot reads as the type's
// default (none, or the empty list).
//
// Copies share the block until one of them is changed (QList's copy on
// write), so each copy keeps its own value. The slots that are set are kept
// in slot order and an unset value is never stored, so two records with the
// same values compare equal however they were built.
template <typename... Types> class SparseFields {
    using Slot = std::variant<Types...>;

public:
    template <std::size_t I> using Type = std::variant_alternative_t<I, Slot>;
    static constexpr std::size_t kSlots = sizeof...(Types);

    template <std::size_t I> const Type<I>& get() const
    {
        for (const Slot& slot : values_) {
            if (slot.index() == I)
                return std::get<I>(slot);
            if (slot.index() > I)
                break;
        }
        static const Type<I> unset{};
        return unset;
    }

    template <std::size_t I> void set(Type<I> value)
    {
        const auto at = std::lower_bound(values_.cbegin(), values_.cend(), I,
                                         [](const Slot& slot, std::size_t index) { return slot.index() < index; });
        const qsizetype pos = at - values_.cbegin();
        const bool stored = at != values_.cend() && at->index() == I;
        if (!isSet(value)) {
            if (stored)
                values_.removeAt(pos);
        } else if (stored) {
            values_[pos].template emplace<I>(std::move(value));
        } else {
            values_.insert(pos, Slot(std::in_place_index<I>, std::move(value)));
        }
    }

    // How many slots are set.
    qsizetype count() const { return values_.size(); }
    // Gives back the room that setting the slots one by one left over. A
    // block that fits is kept, and stays shared with the copies that hold it.
    void squeeze()
    {
        if (values_.capacity() > values_.size())
            values_.squeeze();
    }

    bool operator==(const SparseFields&) const = default;

private:
    template <typename T> static bool isSet(const T& value)
    {
        if constexpr (requires { value.has_value(); })
            return value.has_value();
        else
            return !value.isEmpty();
    }

    QList<Slot> values_;
};

}  // namespace quillo
