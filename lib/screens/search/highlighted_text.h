#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace quillo {

// Every occurrence of `query` in `text`, compared case-insensitively and
// searched from the left without overlaps, as (start, length); none for an
// empty query.
QList<std::pair<qsizetype, qsizetype>> highlightRanges(const QString& text, const QString& query);

// A text with the query's occurrences drawn bold in the accent colour, the
// rest in the row's own style; at most `maxLines` lines, the last one ending
// with an ellipsis when the text is longer.
class HighlightedText : public QWidget {
    Q_OBJECT
public:
    HighlightedText(QString text, QString query, QFont font, QColor color, int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QString& query() const { return query_; }
    const QList<std::pair<qsizetype, qsizetype>>& highlights() const { return ranges_; }
    // The highlighted pieces as shown, in order.
    QStringList highlightedPieces() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCountFor(int width) const;

    QString text_;
    QString query_;
    QFont font_;
    QColor color_;
    int maxLines_;
    QList<std::pair<qsizetype, qsizetype>> ranges_;
};

}  // namespace quillo
