#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace quillo {

class AppLocalizations;

// Why a user or a group is reported, in the order the report sheet lists
// them.
enum class ReportReason { Spam, InappropriateContent, Fraud, Harassment, Impersonation, Other };

const QList<ReportReason>& reportReasons();
// The wire code: "SPAM", "INAPPROPRIATE_CONTENT", "FRAUD", "HARASSMENT",
// "IMPERSONATION" or "OTHER".
QString reportReasonCode(ReportReason reason);
// The label in the texts' language.
QString reportReasonLabel(ReportReason reason, const AppLocalizations& texts);

// What the report sheet answers on Submit: the reason's wire code and the
// details trimmed (possibly empty).
struct ReportSheetResult {
    QString reason;
    QString description;
};

// The details take at most this many user-perceived characters.
inline constexpr int kReportDetailsLimit = 1000;
// User-perceived characters (grapheme clusters): a family emoji of several
// code points counts one.
int graphemeCount(const QString& text);
// The first `limit` grapheme clusters of the text.
QString leadingGraphemes(const QString& text, int limit);

// Where the reason menu opens, in the coordinates of the layer it hangs in:
// upwards when the space above the field is at least the menu's full height
// or at least the space below, else downwards; `maxHeight` is the chosen
// space kept between 0 and the full height, `top` the menu's top edge for a
// menu of `height` (itself at most maxHeight), 6 px from the field.
struct ReportMenuPlacement {
    bool upwards = false;
    int maxHeight = 0;
    int top = 0;
};
inline constexpr int kReportMenuFullHeight = 316;
inline constexpr int kReportMenuGap = 6;
ReportMenuPlacement reportMenuPlacement(int fieldTop, int fieldBottom, int layerHeight, int menuHeight,
                                        int topInset = 0, int bottomInset = 0);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::ReportSheetResult)
