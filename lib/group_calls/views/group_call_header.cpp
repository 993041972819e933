/*
 * Builds the top row and the row of controls of the group call page. The header is driven from
 * outside: setArgs stores a whole set of values and retext() writes them into the labels,
 * shortened to the present width, so it has to run again after each resize. The controls follow
 * the call themselves: rebuild() reads its state and gives the buttons fresh fields and tap
 * handlers. Microphone, speaker and camera act on the call directly, while ending the call, adding
 * people and minimising go through callbacks supplied by the owner.
 */
#include "lib/group_calls/views/group_call_header.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/calls/views/call_control_button.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/group_calls/views/group_call_marks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCallControls");

// A 40 px round button on 14 % white with a white symbol.
class HeaderButton : public QAbstractButton {
public:
    HeaderButton(CallIcon icon, QWidget* parent) : QAbstractButton(parent), icon_(icon)
    {
        setFixedSize(GroupCallHeader::kButtonSize, GroupCallHeader::kButtonSize);
        setCursor(Qt::PointingHandCursor);
    }
    void setLabel(const QString& label)
    {
        setToolTip(label);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 36));
        painter.drawEllipse(QRectF(rect()));
        // The 20 px symbol is centred by its offset of 10 within the 40 px button; another button
        // size needs other numbers here.
        paintCallIcon(painter, QRectF(10, 10, 20, 20), icon_, Qt::white);
    }

private:
    CallIcon icon_;
};

}  // namespace

QString groupCallHeaderStatusLine(int count, const QString& statusText, GroupConnectionQuality quality, bool chinese)
{
    // While reconnecting, both the count and the status text are left out. Otherwise a count of 3
    // with the status "01:20" gives "3 participants · 01:20".
    if (quality == GroupConnectionQuality::reconnecting)
        return chinese ? QStringLiteral("正在重连…") : QStringLiteral("Reconnecting…");
    QString line = QString::number(count) + (chinese ? QStringLiteral(" 人参与") : QStringLiteral(" participants"));
    if (!statusText.isEmpty())
        line += QStringLiteral(" · ") + statusText;
    return line;
}

GroupCallHeader::GroupCallHeader(GroupCallHeaderArgs args, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupCallHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 24, 20, 8);
    row->setSpacing(12);
    auto* minimize = new HeaderButton(CallIcon::arrowDown, this);
    minimize->setObjectName(QStringLiteral("groupCallMinimize"));
    minimize_ = minimize;
    row->addWidget(minimize_, 0, Qt::AlignVCenter);

    auto* middle = new QVBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("groupCallTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(15, QFont::Bold));
    title_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title_->setMinimumWidth(1);
    // With the Ignored policy the text's own width has no say in the layout. Otherwise a long
    // title would widen the row, and the shortening in retext() would depend on the very text it
    // is shortening.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middle->addWidget(title_);
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    dot_ = new ConnectionQualityDot(GroupConnectionQuality::excellent, this);
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("groupCallStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(appFont(12));
    status_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;"));
    // Ignored for the same reason as the title; the stretch of 1 below gives this label the room
    // beside the dot.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(status_, 1);
    middle->addLayout(statusRow);
    row->addLayout(middle, 1);

    auto* addPeople = new HeaderButton(CallIcon::people, this);
    addPeople->setObjectName(QStringLiteral("groupCallAddPeople"));
    addPeople_ = addPeople;
    row->addWidget(addPeople_, 0, Qt::AlignVCenter);

    // Both handlers look up the callback in args_ at the moment of the click, so setArgs can
    // replace it without connecting again. An empty callback makes the button do nothing.
    connect(minimize_, &QAbstractButton::clicked, this, [this] {
        if (args_.onMinimize)
            args_.onMinimize();
    });
    connect(addPeople_, &QAbstractButton::clicked, this, [this] {
        if (args_.onAddPeople)
            args_.onAddPeople();
    });
    new TextsWatcher(this, [this] { retext(); });
    // Runs after all children exist, because setArgs and retext() use the dot, the labels and both
    // buttons unchecked.
    setArgs(std::move(args));
}

void GroupCallHeader::setArgs(GroupCallHeaderArgs args)
{
    args_ = std::move(args);
    dot_->setQuality(args_.quality);
    retext();
}

void GroupCallHeader::retext()
{
    const AppLocalizations texts = appTextsOf(this);
    // The cast relies on the constructor having put HeaderButton objects into these two members,
    // which are declared with the base type.
    static_cast<HeaderButton*>(minimize_)->setLabel(texts.pick("最小化通话", "Minimize call"));
    static_cast<HeaderButton*>(addPeople_)->setLabel(texts.pick("添加成员", "Add people"));
    const QFontMetrics metrics(title_->font());
    // Shortens the text to the label's current width, with at least 1 px in case it has none yet.
    // args_ keeps the full title, so a wider window brings the cut part back, and the tooltip
    // shows it meanwhile.
    title_->setText(metrics.elidedText(args_.title, Qt::ElideRight, std::max(1, title_->width())));
    title_->setToolTip(args_.title);
    const QString line = groupCallHeaderStatusLine(args_.count, args_.statusText, args_.quality, texts.isChinese());
    status_->setText(QFontMetrics(status_->font()).elidedText(line, Qt::ElideRight, std::max(1, status_->width())));
    // The accessible name gets the whole line, even where the visible text is cut.
    status_->setAccessibleName(line);
}

void GroupCallHeader::resizeEvent(QResizeEvent* event)
{
    // Text set before the first layout was fitted to a provisional width; this is where it gets
    // corrected.
    QWidget::resizeEvent(event);
    // The labels' widths are known only once the row is laid out.
    layout()->activate();
    retext();
}

GroupCallControls::GroupCallControls(std::shared_ptr<GroupCall> call, std::function<void()> onAddPeople,
                                     std::function<void()> onEndCall, QWidget* parent)
    : QWidget(parent), call_(call), onAddPeople_(std::move(onAddPeople)), onEndCall_(std::move(onEndCall))
{
    setObjectName(QStringLiteral("groupCallControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 46);
    row->setSpacing(0);
    // Each button gets the same stretch, so the row is split evenly, and the order of these calls
    // is the order on screen. The fields are still defaults until rebuild() fills them.
    const auto add = [&](const char* name) {
        auto* button = new CallControlButton(CallControlButton::Fields(), this);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button, 1, Qt::AlignHCenter | Qt::AlignBottom);
        return button;
    };
    mute_ = add("groupCallMute");
    speaker_ = add("groupCallSpeaker");
    end_ = add("groupCallEnd");
    // Decided once, on construction: rebuild() and buttons() go by whether video_ is null and do
    // not ask the call again.
    if (call && call->isVideo())
        video_ = add("groupCallVideo");
    addPeople_ = add("groupCallAddPeopleControl");
    if (call)
        connect(call.get(), &GroupCall::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

QList<CallControlButton*> GroupCallControls::buttons() const
{
    // Follows the order on screen and leaves out the camera button where there is none, so the
    // list holds no null.
    QList<CallControlButton*> result{mute_, speaker_, end_};
    if (video_)
        result << video_;
    result << addPeople_;
    return result;
}

void GroupCallControls::rebuild()
{
    const std::shared_ptr<GroupCall> call = call_.lock();
    const AppLocalizations texts = appTextsOf(this);
    // With the call gone all three flags are false: the microphone then appears on, the speaker
    // and the camera off.
    const bool muted = call && call->muted();
    const bool speakerOn = call && call->speakerOn();
    const bool cameraOn = call && call->cameraOn();
    const std::weak_ptr<GroupCall> weak = call_;

    CallControlButton::Fields mute;
    mute.icon = muted ? CallIcon::microphoneOff : CallIcon::microphone;
    mute.label = texts.pick("静音", "Mute");
    // The button is lit while the microphone is on, hence the inverted flag; the speaker and
    // camera buttons use theirs as it is.
    mute.active = !muted;
    // The new state is worked out from the call at the time of the tap, not from `muted` above, so
    // a tap reverses what holds then. The weak pointer keeps the button from prolonging the call's
    // life. The speaker and the camera work alike.
    mute.onTap = [weak] {
        if (const auto c = weak.lock())
            startDetached(c->toggleMicrophone(!c->muted()), kTag, QStringLiteral("microphone"));
    };
    mute_->setFields(std::move(mute));

    CallControlButton::Fields speaker;
    speaker.icon = CallIcon::speaker;
    speaker.label = texts.pick("扬声器", "Speaker");
    speaker.active = speakerOn;
    speaker.onTap = [weak] {
        if (const auto c = weak.lock())
            startDetached(c->toggleSpeaker(!c->speakerOn()), kTag, QStringLiteral("speaker"));
    };
    speaker_->setFields(std::move(speaker));

    CallControlButton::Fields end;
    end.icon = CallIcon::callEnd;
    end.label = texts.pick("结束通话", "End call");
    end.background = kCallRed;
    end.iconColour = QColor(Qt::white);
    end.diameter = 66;
    end.iconSize = 30;
    end.offsetY = -4;
    // Capturing `this` is enough here, since the button is a child of this widget and is destroyed
    // with it. The handler leaves the call itself alone and leaves the ending to the owner.
    end.onTap = [this] {
        if (onEndCall_)
            onEndCall_();
    };
    end_->setFields(std::move(end));

    if (video_) {
        CallControlButton::Fields video;
        video.icon = cameraOn ? CallIcon::camera : CallIcon::cameraOff;
        video.label = texts.pick("视频", "Video");
        video.active = cameraOn;
        video.onTap = [weak] {
            if (const auto c = weak.lock())
                startDetached(c->toggleCamera(!c->cameraOn()), kTag, QStringLiteral("camera"));
        };
        video_->setFields(std::move(video));
    }

    CallControlButton::Fields addPeople;
    addPeople.icon = CallIcon::personAdd;
    addPeople.label = texts.pick("添加成员", "Add people");
    addPeople.onTap = [this] {
        if (onAddPeople_)
            onAddPeople_();
    };
    addPeople_->setFields(std::move(addPeople));
}

}  // namespace quillo
