#pragma once

#include <QtGlobal>

#include <atomic>

namespace quillo {

// A list owner's word on how its list changed, so that a reader who looked
// at the list before need not walk a long list to learn that it only grew at
// its end. Every change raises `revision`; `grownSince` is the revision from
// which on every change only appended (each element already there stayed the
// very same, in its place). A default word (owner 0) says nothing.
struct ListRevision {
    quint64 owner = 0;
    quint64 revision = 0;
    quint64 grownSince = 0;

    // Whether the list still begins with every element it held when `seen`
    // was its word (the word of the same owner): only what lies past the size
    // it had then is new.
    bool onlyGrewSince(const ListRevision& seen) const
    {
        return owner != 0 && seen.owner == owner && grownSince <= seen.revision && seen.revision <= revision;
    }
    bool operator==(const ListRevision&) const = default;
};

// Keeps one list's word. Each counter speaks as an owner of its own; a copy
// is another list, whose earlier words nobody has seen, so it gets a new
// owner too.
class ListRevisionCounter {
public:
    ListRevisionCounter() : word_{nextOwner(), 1, 1} {}
    ListRevisionCounter(const ListRevisionCounter&) : ListRevisionCounter() {}
    ListRevisionCounter& operator=(const ListRevisionCounter&)
    {
        word_ = {nextOwner(), 1, 1};
        return *this;
    }

    const ListRevision& word() const { return word_; }
    // Any change: elements replaced, removed, reordered or inserted.
    void changed()
    {
        ++word_.revision;
        word_.grownSince = word_.revision;
    }
    // Elements appended at the end, every earlier one left as it was.
    void grew() { ++word_.revision; }

private:
    static quint64 nextOwner()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }

    ListRevision word_;
};

}  // namespace quillo
