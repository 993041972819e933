/*
 * Supplies the report sheet with its reasons, their codes and labels, text limits counted in
 * grapheme clusters, and the position of the reason menu. The functions keep no state apart from
 * one constant list.
 */
#include "lib/contacts/reports.h"

#include "lib/app/app_localizations.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillo {

// A new reason has to be added here and to both switches below; otherwise it is not listed, or
// passes as Other.
const QList<ReportReason>& reportReasons()
{
    static const QList<ReportReason> kReasons = {ReportReason::Spam,          ReportReason::InappropriateContent,
                                                 ReportReason::Fraud,         ReportReason::Harassment,
                                                 ReportReason::Impersonation, ReportReason::Other};
    return kReasons;
}

QString reportReasonCode(ReportReason reason)
{
    switch (reason) {
    case ReportReason::Spam: return QStringLiteral("SPAM");
    case ReportReason::InappropriateContent: return QStringLiteral("INAPPROPRIATE_CONTENT");
    case ReportReason::Fraud: return QStringLiteral("FRAUD");
    case ReportReason::Harassment: return QStringLiteral("HARASSMENT");
    case ReportReason::Impersonation: return QStringLiteral("IMPERSONATION");
    case ReportReason::Other: break;
    }
    return QStringLiteral("OTHER");
}

QString reportReasonLabel(ReportReason reason, const AppLocalizations& texts)
{
    switch (reason) {
    case ReportReason::Spam: return texts.pick("垃圾广告", "Spam or advertising");
    case ReportReason::InappropriateContent: return texts.pick("色情低俗", "Sexual or explicit content");
    case ReportReason::Fraud: return texts.pick("诈骗", "Fraud");
    case ReportReason::Harassment: return texts.pick("骚扰辱骂", "Harassment or abuse");
    case ReportReason::Impersonation: return texts.pick("冒充他人", "Impersonation");
    case ReportReason::Other: break;
    }
    return texts.pick("其他", "Other");
}

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and gives -1 past the end: "abc" yields 1, 2, 3, -1, so 3; an empty
    // text counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingGraphemes(const QString& text, int limit)
{
    if (limit <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
        ++count;
    }
    // The limit counts clusters while end is an index in UTF-16 units, so the cut never splits an
    // emoji. "abcd" with limit 2 stops at 2 and gives "ab".
    return text.left(end);
}

ReportMenuPlacement reportMenuPlacement(int fieldTop, int fieldBottom, int layerHeight, int menuHeight, int topInset,
                                        int bottomInset)
{
    // Each side loses its inset, 8 px at the layer's edge and the gap. For a field from 200 to 244
    // in a layer of 800 without insets, above is 186 and below 542: the menu opens downwards,
    // maxHeight is 316 and top 250. With the field at 600 to 644, above is 586, so it opens
    // upwards, and a full menu has its top at 278.
    const int above = fieldTop - (topInset + 8) - kReportMenuGap;
    const int below = layerHeight - fieldBottom - (bottomInset + 8) - kReportMenuGap;
    ReportMenuPlacement placement;
    placement.upwards = above >= kReportMenuFullHeight || above >= below;
    // A side can come out negative in a small layer; the clamp then gives 0.
    placement.maxHeight = std::clamp(placement.upwards ? above : below, 0, kReportMenuFullHeight);
    const int height = std::min(menuHeight, placement.maxHeight);
    placement.top = placement.upwards ? fieldTop - kReportMenuGap - height : fieldBottom + kReportMenuGap;
    return placement;
}

}  // namespace quillo
