#pragma once

#include "lib/screens/chats/chat/mention_text_rules.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextCharFormat>

namespace quillo {

// The composer's text model, apart from the widget that shows it: the value
// (text, selection, composing range) and a change signal. The direct
// composer keeps one of these; the group composer keeps the mention twin.
class ComposerTextController : public QObject {
    Q_OBJECT
public:
    explicit ComposerTextController(QObject* parent = nullptr);

    const ComposerValue& value() const { return value_; }
    QString text() const { return value_.text; }
    // Emits valueChanged when the value differs.
    void setValue(const ComposerValue& value);
    // The text with the caret at its end, nothing composing.
    void setText(const QString& text);

signals:
    void valueChanged();

private:
    ComposerValue value_;
};

// One stretch of the composer's styled text.
struct StyledTextSegment {
    QString text;
    QTextCharFormat format;
};

// The group composer's text model: the value and its mention spans, drawn in
// the accent colour.
class MentionTextController : public ComposerTextController {
    Q_OBJECT
public:
    explicit MentionTextController(QObject* parent = nullptr);

    const QList<MentionSpan>& mentionSpans() const { return spans_; }
    // Replaces the spans as a whole; emits mentionSpansChanged only when the
    // new list differs.
    void setMentionSpans(const QList<MentionSpan>& spans);

    // The mention accent: #4D9DFF in the dark theme, #177EFE in the light.
    static QColor mentionAccent(bool dark);
    // The text cut at every span and composing-range edge: spans in weight
    // 600 and the accent, the composing range (with `withComposing`)
    // underlined. A text without a valid span is one segment in the base
    // format.
    QList<StyledTextSegment> buildStyledText(const QTextCharFormat& base, bool withComposing, bool dark) const;

signals:
    void mentionSpansChanged();

private:
    QList<MentionSpan> spans_;
};

}  // namespace quillo
