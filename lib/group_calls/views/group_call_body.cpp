/*
 * Shows the people of a group call as tiles and lays out what surrounds them. Everything visible
 * is derived in rebuild(), which runs on construction and on each change of the call: it reads the
 * entries, picks one of three looks, brings the child widgets in line and ends in place(). place()
 * does the geometry alone, so a resize needs nothing else; it hands groupCallCellRects the area
 * left above the badge and the strip. The call is held weakly, so each pass has to cope with its
 * being gone.
 */
#include "lib/group_calls/views/group_call_body.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/group_calls/views/group_call_marks.h"
#include "lib/group_calls/views/group_video_tile.h"
#include "lib/group_calls/views/not_joined_strip.h"

#include <QLabel>

#include <cmath>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallBody");
constexpr int kSpinnerSize = 32;

// The largest box of that ratio inside `size`.
QSize fitted(QSize size, qreal ratio)
{
    // Tries the full height first and falls back to the full width. With ratio 0.69, a 400x500 box
    // gives 345x500; a 300x500 box would need 345 of width, so it gives 300x434.
    int height = size.height();
    int width = int(std::floor(height * ratio));
    if (width > size.width()) {
        width = size.width();
        height = int(std::floor(width / ratio));
    }
    return {std::max(0, width), std::max(0, height)};
}

}  // namespace

QString groupCallFailureText(const QString& errorKey, bool chinese)
{
    struct Text {
        const char* key;
        const char* en;
        const char* zh;
    };
    static const Text texts[] = {
        {"callConnectionFailed", "Connection failed", "连接失败"},
        {"callEnded", "This call has ended", "通话已结束"},
        {"callFull", "The call is full with 9 people; you can't add anyone now.", "通话已满9人，暂时无法添加成员"},
        {"callTypeConflict", "An active call already uses a different call type. End it before starting a video call.",
         "当前通话类型不同，请先结束当前通话后再发起视频通话。"},
        {"callNoAnswer", "No answer", "无人接听"},
    };
    for (const Text& text : texts) {
        if (errorKey == QLatin1String(text.key))
            return chinese ? QString::fromUtf8(text.zh) : QString::fromUtf8(text.en);
    }
    // A key missing from the table ends in this general text, so a new error key still shows
    // something readable.
    return chinese ? QStringLiteral("发起通话失败") : QStringLiteral("Failed to start call");
}

QList<QRect> groupCallCellRects(QSize area, int tileCount)
{
    const GroupCallGrid grid = groupCallGrid(tileCount);
    const qreal ratio = GroupCallBody::kCellRatio;
    const int gap = GroupCallBody::kGap;
    QList<QRect> cells;
    // An empty list is a valid result, for no tiles as well as for an area without width or
    // height; callers must check the size before indexing.
    if (grid.cells == 0 || area.isEmpty())
        return cells;
    if (grid.cells == 1) {
        const QSize cell = fitted(area, ratio);
        cells << QRect(QPoint((area.width() - cell.width()) / 2, (area.height() - cell.height()) / 2), cell);
        return cells;
    }
    if (grid.cells == 2) {
        // The ratio plays no part here: each of the two takes the full width and half of the
        // height left after the gap, so 600 gives 296 each.
        const int height = std::max(0, (area.height() - gap) / 2);
        cells << QRect(0, 0, area.width(), height) << QRect(0, height + gap, area.width(), height);
        return cells;
    }
    const int columns = grid.columns;
    // Rounds up, so five cells in three columns make two rows.
    const int rows = (grid.cells + columns - 1) / columns;
    // The cells' common size: as wide as the columns allow, unless the rows
    // would then not fit the height.
    int width = std::max(0, (area.width() - (columns - 1) * gap) / columns);
    // For four cells in two columns, an area of 360x600 gives a width of 176 and a height of 255;
    // the rows need 518 and fit. In 360x400 they don't, so the height becomes 196 and the width
    // shrinks to 135.
    int height = int(std::floor(width / ratio));
    if (rows * height + (rows - 1) * gap > area.height()) {
        height = std::max(0, (area.height() - (rows - 1) * gap) / rows);
        width = int(std::floor(height * ratio));
    }
    const int gridWidth = columns * width + (columns - 1) * gap;
    const int gridHeight = rows * height + (rows - 1) * gap;
    const int left = (area.width() - gridWidth) / 2;
    const int top = (area.height() - gridHeight) / 2;
    // Fills row by row from the left; a last row that is not full stays left-aligned within the
    // centred grid.
    for (int i = 0; i < grid.cells; ++i)
        cells << QRect(left + (i % columns) * (width + gap), top + (i / columns) * (height + gap), width, height);
    return cells;
}

GroupCallBody::GroupCallBody(std::shared_ptr<GroupCall> call, QWidget* parent) : QWidget(parent), call_(call)
{
    setObjectName(QStringLiteral("groupCallBody"));
    // The spinner and the message exist for the widget's whole life and are merely shown or
    // hidden. They must be created before the first rebuild(), which uses both unchecked.
    spinner_ = new ActivitySpinner(kSpinnerSize, 2, this);
    spinner_->setColor(QColor(Qt::white));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("groupCallBodyMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    message_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 204); background: transparent;"));
    if (call)
        connect(call.get(), &GroupCall::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

GroupCallBody::~GroupCallBody() = default;

void GroupCallBody::rebuild()
{
    const std::shared_ptr<GroupCall> call = call_.lock();
    const bool chinese = isChinese(this);
    entries_ = call ? groupCallTiles(*call, chinese) : QList<GroupCallTileEntry>();
    grid_ = groupCallGrid(int(entries_.size()));

    if (entries_.isEmpty()) {
        // A call that no longer exists counts as idle and therefore shows the spinner, not a
        // message.
        const GroupCallStatus status = call ? call->status() : GroupCallStatus::idle;
        const bool starting = status == GroupCallStatus::idle || status == GroupCallStatus::requestingPermission ||
                              status == GroupCallStatus::ringing;
        if (starting) {
            look_ = Look::spinner;
        } else {
            look_ = Look::message;
            if (status == GroupCallStatus::failed && call->errorKey())
                message_->setText(groupCallFailureText(*call->errorKey(), chinese));
            else
                message_->setText(chinese ? QStringLiteral("暂无参与者") : QStringLiteral("No participants in call"));
        }
    } else {
        look_ = Look::tiles;
    }
    spinner_->setVisible(look_ == Look::spinner);
    message_->setVisible(look_ == Look::message);

    // The cells: tiles for the first eight (all nine when nobody is hidden),
    // the overflow cell for the rest.
    const int tileCells = grid_.overflow ? grid_.cells - 1 : grid_.cells;
    // Tiles are reused by position, not by person: surplus ones are deleted from the end, and the
    // rest get completely new arguments below. A tile may thus show somebody else after a rebuild.
    while (tiles_.size() > tileCells)
        delete tiles_.takeLast();
    const bool video = call && call->isVideo();
    const std::shared_ptr<SfuRoomService> sfu = call ? call->dependencies().sfu : nullptr;
    // The flip closure stored in a tile holds the call weakly, so a tile cannot keep the call
    // alive; once it is gone, a tap does nothing.
    const std::weak_ptr<GroupCall> weak = call_;
    for (int i = 0; i < tileCells; ++i) {
        const GroupCallTileEntry& entry = entries_.at(i);
        GroupVideoTileArgs args;
        args.user = entry.user;
        args.isMe = entry.isMe;
        args.speaking = entry.speaking;
        args.muted = entry.muted;
        args.quality = entry.quality;
        if (video && sfu)
            args.video = entry.isMe ? sfu->localCameraTrack() : sfu->remoteVideoTrack(entry.user->id);
        if (video && entry.isMe) {
            args.onFlip = [weak] {
                if (const auto c = weak.lock())
                    startDetached(c->switchCamera(), kTag, QStringLiteral("flip"));
            };
        }
        if (i < tiles_.size()) {
            tiles_.at(i)->setArgs(std::move(args));
        } else {
            auto* tile = new GroupVideoTile(std::move(args), this);
            tile->show();
            tiles_ << tile;
        }
    }

    // Unlike the tiles, the overflow cell is made anew each time. With twelve entries and nine
    // cells, eight tiles are shown and entries 8 to 11 go to this cell.
    delete more_;
    more_ = nullptr;
    if (grid_.overflow) {
        QList<UserSummary> hidden;
        for (qsizetype i = tileCells; i < entries_.size(); ++i)
            hidden << entries_.at(i).user;
        more_ = new MoreParticipantsTile(hidden, moreParticipantsText(grid_.hidden, chinese), this);
        more_->show();
    }

    const QList<UserSummary> notJoined = call ? call->notJoinedUsers() : QList<UserSummary>();
    if (notJoined.isEmpty()) {
        delete strip_;
        strip_ = nullptr;
    } else if (!strip_) {
        strip_ = new NotJoinedStrip(notJoined, this);
        strip_->show();
    } else if (strip_->people() != notJoined) {
        strip_->setPeople(notJoined);
    }

    if (grid_.fullBadge && !entries_.isEmpty()) {
        if (!badge_) {
            badge_ = new GroupCallFullBadge(int(entries_.size()), this);
            badge_->show();
        }
        badge_->setCount(int(entries_.size()));
    } else {
        delete badge_;
        badge_ = nullptr;
    }
    // Comes last because the badge's width and the number of cells may have changed above without
    // any resize.
    place();
}

void GroupCallBody::resizeEvent(QResizeEvent*)
{
    place();
}

void GroupCallBody::place()
{
    // `bottom` is the lower edge of what is still free and moves up past each widget placed. The
    // badge goes lowest and the strip above it; a 28 px badge in a height of 600 leaves 564 for
    // the rest.
    int bottom = height();
    if (badge_) {
        const QSize size = badge_->sizeHint();
        badge_->setGeometry((width() - size.width()) / 2, bottom - size.height(), size.width(), size.height());
        bottom -= size.height() + kGap;
    }
    if (strip_) {
        strip_->setGeometry(0, bottom - NotJoinedStrip::kHeight, width(), NotJoinedStrip::kHeight);
        bottom -= NotJoinedStrip::kHeight + kGap;
    }
    const QSize area(width(), std::max(0, bottom));
    spinner_->move((area.width() - kSpinnerSize) / 2, (area.height() - kSpinnerSize) / 2);
    message_->setGeometry(QRect(QPoint(0, 0), area).adjusted(16, 16, -16, -16));
    const QList<QRect> cells = groupCallCellRects(area, int(entries_.size()));
    // Bounded by both lists, since there are no cells when the area is empty; the tiles then keep
    // their former geometry.
    for (int i = 0; i < tiles_.size() && i < cells.size(); ++i)
        tiles_.at(i)->setGeometry(cells.at(i));
    // The overflow cell takes the first cell after the tiles.
    if (more_ && cells.size() > tiles_.size())
        more_->setGeometry(cells.at(tiles_.size()));
}

}  // namespace quillo
