/*
 * Holds the composer's value and its mention spans, signals changes to either, and cuts the text
 * into formatted runs for drawing. The two are stored and signalled separately: setting a text
 * leaves the spans as they were, so a caller that changes the text must set matching spans itself.
 * Until then, styling only leaves out spans that fall outside the text.
 */
#include "lib/screens/chats/chat/mention_text_controller.h"

#include <QFont>

#include <algorithm>

namespace quillo {

ComposerTextController::ComposerTextController(QObject* parent) : QObject(parent) {}

void ComposerTextController::setValue(const ComposerValue& value)
{
    // Equality covers selection and composing range too, so a caret move alone emits. Setting an
    // equal value from a valueChanged slot ends here instead of recursing.
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged();
}

void ComposerTextController::setText(const QString& text)
{
    setValue(ComposerValue::withCaret(text, int(text.size())));
}

MentionTextController::MentionTextController(QObject* parent) : ComposerTextController(parent) {}

void MentionTextController::setMentionSpans(const QList<MentionSpan>& spans)
{
    if (!mentionSpansDiffer(spans, spans_))
        return;
    spans_ = spans;
    emit mentionSpansChanged();
}

QColor MentionTextController::mentionAccent(bool dark)
{
    if (dark)
        return QColor(0x4D, 0x9D, 0xFF);
    return QColor(0x17, 0x7E, 0xFE);
}

QList<StyledTextSegment> MentionTextController::buildStyledText(const QTextCharFormat& base, bool withComposing,
                                                                bool dark) const
{
    const QString& text = value().text;
    const qint64 length = text.size();
    QList<MentionSpan> valid;
    for (const MentionSpan& span : spans_) {
        if (span.start >= 0 && span.start < span.end && span.end <= length)
            valid.append(span);
    }
    if (text.isEmpty() || valid.isEmpty())
        return {StyledTextSegment{text, base}};

    const int composingStart = value().composingStart;
    const int composingEnd = value().composingEnd;
    const bool composing =
        withComposing && composingStart >= 0 && composingStart <= composingEnd && composingEnd <= length;

    // Each edge becomes a cut: "hi @bob" with a span 3 to 7 gives 0, 3, 7, hence "hi " and "@bob".
    // Without removing duplicates, equal neighbours would yield empty segments.
    QList<qint64> cuts{0, length};
    for (const MentionSpan& span : valid) {
        cuts.append(span.start);
        cuts.append(span.end);
    }
    if (composing) {
        cuts.append(composingStart);
        cuts.append(composingEnd);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QTextCharFormat mention = base;
    mention.setFontWeight(QFont::DemiBold);
    mention.setForeground(mentionAccent(dark));

    QList<StyledTextSegment> segments;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qint64 a = cuts.at(i);
        const qint64 b = cuts.at(i + 1);
        // No edge lies inside a segment, so it is either wholly within a span or wholly outside
        // it.
        const bool inSpan =
            std::any_of(valid.cbegin(), valid.cend(), [&](const MentionSpan& s) { return s.start <= a && s.end >= b; });
        QTextCharFormat format = base;
        if (inSpan)
            format = mention;
        // An empty composing range underlines nothing, since a is always below b.
        if (composing && composingStart <= a && composingEnd >= b)
            format.setFontUnderline(true);
        segments.append(StyledTextSegment{text.mid(a, b - a), format});
    }
    return segments;
}

}  // namespace quillo
