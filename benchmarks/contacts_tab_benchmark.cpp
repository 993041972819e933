// The contacts tab's list with 5,000 friends, every one with a picture,
// offscreen at 1280 x 720: the view model's rows to a painted list (the sections derived, the model
// filled, the index keys set, the list laid out and one viewport painted;
// bound 50 ms), then one presence event (the new rows as the view model
// hands them over, checked against the shown ones, only the changed row
// replaced and repainted, the sections kept; bound 1 ms). The full
// re-derivation (the sort) is reported without a bound. The pictures come
// from the reference server, which the benchmark starts itself, and are in
// the picture cache before the measured rounds, which paint them from there.
// Prints each figure beside its bound and fails when one is missed or when
// a measured round asks for a picture.
//   build/bin/contacts_tab_benchmark
#include "benchmarks/support/list_pictures.h"
#include "lib/contacts/contact_sections.h"
#include "lib/contacts/views/contacts_list_model.h"
#include "lib/contacts/views/contacts_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kFriends = 5'000;
constexpr int kRounds = 20;
constexpr double kPaintBoundMs = 50.0;
constexpr double kPresenceBoundMs = 1.0;

benchmarks::ListPictures* pictures = nullptr;

QList<UserSummary> friendRows()
{
    const QStringList starts{QStringLiteral("a"),  QStringLiteral("B"),  QStringLiteral("c"), QStringLiteral("Z"),
                             QStringLiteral("张"), QStringLiteral("李"), QStringLiteral("1"), QStringLiteral("é"),
                             QStringLiteral("#"),  QStringLiteral("M")};
    QList<UserSummary> rows;
    for (int i = 0; i < kFriends; ++i) {
        UserSummary::Fields f;
        f.id = QStringLiteral("u%1").arg(i);
        f.displayName = starts[i % starts.size()] + QStringLiteral("friend %1").arg((i * 7919) % kFriends);
        if (i % 11 == 0)
            f.remark = QStringLiteral("Remark %1").arg(i);
        f.online = i % 3 == 0;
        f.avatarUrl = pictures->url(i);
        f.isCustomerService = i < 3;
        rows.append(UserSummary(f));
    }
    return rows;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmarks::ListPictures served;
    if (!served.start()) {
        std::printf("The reference server did not start\n");
        return 1;
    }
    pictures = &served;
    const QList<UserSummary> rows = friendRows();
    // Every picture into the cache, at the rows' avatar size.
    RowAvatarPainter& avatars = RowAvatarPainter::instance();
    {
        QImage warm(ContactsRowDelegate::kAvatarSize, ContactsRowDelegate::kAvatarSize,
                    QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&warm);
        for (int i = 0; i < benchmarks::ListPictures::kDistinct; ++i) {
            RowAvatar avatar;
            avatar.avatarUrl = pictures->url(i);
            avatars.paint(painter, QRectF(warm.rect()), avatar, nullptr, {});
        }
    }
    if (!benchmarks::ListPictures::settle()) {
        std::printf("The pictures did not arrive\n");
        return 1;
    }
    int cached = 0;
    for (int i = 0; i < benchmarks::ListPictures::kDistinct; ++i) {
        RowAvatar avatar;
        avatar.avatarUrl = pictures->url(i);
        cached += avatars.hasPicture(avatar, ContactsRowDelegate::kAvatarSize, 1.0) ? 1 : 0;
    }
    const int askedBefore = avatars.requestCount();

    std::vector<double> paints;
    std::vector<double> presences;
    std::vector<double> derivations;
    std::vector<double> repaints;
    QImage rowImage(1280, ContactsListModel::kRowHeight, QImage::Format_ARGB32_Premultiplied);
    int resets = 0;
    int changedRows = 0;
    bool sectionsKept = true;
    for (int round = 0; round < kRounds; ++round) {
        QWidget page;
        page.resize(1280, 720);
        auto* list = new QListView(&page);
        list->setGeometry(0, 0, 1280, 720);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        auto* model = new ContactsListModel(&page);
        list->setModel(model);
        list->setItemDelegate(new ContactsRowDelegate(list));
        auto* index = new ContactsIndexColumn(&page);
        page.show();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        model->showRows(rows, std::nullopt);
        index->setActiveKeys(model->sectionKeys());
        list->doItemsLayout();
        const QImage painted = list->viewport()->grab().toImage();
        paints.push_back(timer.nsecsElapsed() / 1e6);
        if (painted.isNull())
            return 1;

        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            changedRows += to.row() - from.row() + 1;
        });
        const QStringList keys = model->sectionKeys();
        // One presence event: the view model replaces its list with one row changed.
        const qsizetype at = 1 + round * 97 % (kFriends - 1);
        timer.restart();
        QList<UserSummary> next = rows;
        UserSummary::Changes changes;
        changes.online = !rows[at]->online;
        next[at] = rows[at].copyWith(changes);
        model->showRows(next, std::nullopt);
        // The changed row painted by the list's delegate, as the repaint of
        // its rectangle does.
        const QModelIndex row = model->index(model->rowOfUser(rows[at]->id));
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.widget = list;
        option.rect = QRect(0, 0, 1280, ContactsListModel::kRowHeight);
        QPainter painter(&rowImage);
        list->itemDelegate()->paint(&painter, option, row);
        painter.end();
        presences.push_back(timer.nsecsElapsed() / 1e6);
        // The same row through the widget, with the offscreen backing store's
        // flush of the window (reported only).
        timer.restart();
        list->scrollTo(row);
        const QRect changed = list->visualRect(row);
        list->viewport()->repaint(changed);
        repaints.push_back(timer.nsecsElapsed() / 1e6);
        sectionsKept = sectionsKept && model->sectionKeys() == keys;

        timer.restart();
        const ContactSections derived = deriveContactSections(next);
        derivations.push_back(timer.nsecsElapsed() / 1e6);
        if (derived.sections.isEmpty())
            return 1;
    }
    const double paintMs = median(paints);
    const double presenceMs = median(presences);
    const bool onlyOneRow = resets == 0 && changedRows == kRounds && sectionsKept;
    const int askedAgain = avatars.requestCount() - askedBefore;
    const bool paintOk = paintMs < kPaintBoundMs && askedAgain == 0 && cached == benchmarks::ListPictures::kDistinct;
    const bool presenceOk = presenceMs < kPresenceBoundMs && onlyOneRow;
    std::printf("Contacts tab, %d friends with pictures: rows to a painted list (sections, index): %.2f ms "
                "(bound: %.0f ms) %s\n",
                kFriends, paintMs, kPaintBoundMs, paintOk ? "ok" : "MISSED");
    std::printf("  pictures: %d addresses, %d of them in the cache before the rounds; asked for during them: %d\n",
                benchmarks::ListPictures::kDistinct, cached, askedAgain);
    std::printf("One presence event, new rows to the repainted row with its picture: %.3f ms (bound: %.1f ms) %s\n",
                presenceMs, kPresenceBoundMs, presenceOk ? "ok" : "MISSED");
    std::printf("  model resets %d, rows changed %d over %d events, sections kept: %s\n", resets, changedRows, kRounds,
                sectionsKept ? "yes" : "no");
    std::printf("  the row repainted through the list widget with the window's flush (reported only): %.3f ms\n",
                median(repaints));
    std::printf("Full re-derivation of the sections (the sort; reported only): %.2f ms\n", median(derivations));
    return paintOk && presenceOk ? 0 : 1;
}
