/*
 * Keeps one table from a part's kind to the factory that builds it, shared by all the functions
 * here.
 */
#include "lib/messages/views/bubble_part_registry.h"

#include <QHash>

namespace quillo::bubble_parts {

namespace {

// Created on first use, so it exists however early the first registration comes.
QHash<QString, BubblePartFactory>& factories()
{
    static QHash<QString, BubblePartFactory> table;
    return table;
}

}  // namespace

// A second registration of a kind replaces the first.
void registerPart(const QString& kind, BubblePartFactory factory)
{
    factories().insert(kind, std::move(factory));
}

void unregisterPart(const QString& kind)
{
    factories().remove(kind);
}

bool hasPart(const QString& kind)
{
    return factories().contains(kind);
}

std::unique_ptr<PaintedPart> create(const QString& kind, const BubblePartRequest& request, const PartContext& context)
{
    const auto found = factories().constFind(kind);
    // Calling an empty std::function would throw, so it counts as missing.
    if (found == factories().constEnd() || !*found)
        return nullptr;
    return (*found)(request, context);
}

}  // namespace quillo::bubble_parts
