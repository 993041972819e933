/*
 * Draws the meeting settings as a bottom sheet and passes the choices made there to the callbacks
 * it was given. Two booleans hold the selection, and select() derives the state of the four option
 * rows from them. A tap on a row changes its boolean at once, runs the matching callback and takes
 * the change back if the answer is false. The two tiles at the end close the sheet first and then
 * run their action. Texts and colours are filled in by apply(), which runs at construction and
 * again when the language or the theme changes.
 */
#include "lib/meetings/views/voice_meeting_settings_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/meetings/views/meeting_participant_action_sheet.h"
#include "lib/meetings/views/meeting_room_widgets.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

constexpr int kRowHeight = 64;
constexpr int kTileHeight = 48;
constexpr int kSideInset = 20;

// The accent colour as a faint tint for a tile's ground, stronger in the dark theme.
QColor lightBlue(bool dark)
{
    QColor color = meetingAccentColor();
    color.setAlphaF(dark ? 0.22 : 0.1);
    return color;
}

// A rounded card with a 1 px border that holds two option rows and the
// divider between them.
class OptionCard : public QWidget {
public:
    OptionCard(MeetingSettingsOptionRow* first, MeetingSettingsOptionRow* second, QWidget* parent)
        : QWidget(parent), first_(first)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The one free pixel between the rows is where paintEvent draws the divider.
        column->setSpacing(1);
        // The rows are created without a parent; from here on the card owns them, so first_ stays
        // valid as long as the card does.
        first->setParent(this);
        second->setParent(this);
        column->addWidget(first);
        column->addWidget(second);
        followTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors& colors = themeColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(colors.surface);
        // Moved in by half a pixel, so that the 1 px border falls on whole pixels and is not cut
        // at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // The divider between the rows, 14 px in from both ends.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.line);
        painter.drawRect(QRectF(14, first_->geometry().bottom() + 1, width() - 28, 1));
    }

private:
    QWidget* first_;
};

// A 48 px rounded tile with an icon and a label (and a line under it).
class SettingsTile : public QAbstractButton {
public:
    SettingsTile(QWidget* icon, QLabel* label, QLabel* note, QWidget* parent) : QAbstractButton(parent)
    {
        setFixedHeight(kTileHeight);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(10);
        icon->setParent(this);
        // Icon and labels let the mouse through, so a tap on them counts as a tap on the tile.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // The equal stretches above and below keep the texts centred, with or without the note.
        texts->addStretch(1);
        label->setParent(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
        if (note) {
            note->setParent(this);
            note->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(note);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
    }
    // An invalid border colour means no border, as the mute tile uses it.
    void setGround(QColor ground, QColor border)
    {
        ground_ = ground;
        border_ = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(border_.isValid() ? QPen(border_, 1) : QPen(Qt::NoPen));
        painter.setBrush(ground_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor ground_;
    QColor border_;
};

// Plain text, so that characters such as angle brackets are shown as they are and not read as
// markup. The colour is set apart from this, in setTextColor, because it follows the theme.
QLabel* textLabel(int size, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(size, weight));
    return label;
}

// Through the label's own style sheet: the app's style sheet wins over a
// palette.
void setTextColor(QLabel* label, const QColor& color)
{
    // The HexArgb form keeps the colour's alpha, which the plain name would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

// The sheet's power symbol, drawn from the meeting assets.
class PowerIcon : public QWidget {
public:
    explicit PowerIcon(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), meetingIcon(QStringLiteral("power"), 22, meetingDangerColor(), devicePixelRatioF()));
    }
};

}  // namespace

// ------------------------------------------------------------ option row

MeetingSettingsOptionRow::MeetingSettingsOptionRow(QString title, QString detail, QWidget* parent)
    : QAbstractButton(parent), detail_(std::move(detail)), turn_(new AnimationController(kRadioMs))
{
    // The animation is created without a parent in the initialiser list, so it is handed to the
    // row here, which then deletes it.
    turn_->setParent(this);
    // The title is kept as the button's own text, and paintEvent reads it from there; the detail
    // has its own field.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kRowHeight);
    // Each step of the animation repaints the row, and paintEvent reads the current value itself.
    connect(turn_, &AnimationController::valueChanged, this, [this] { update(); });
    followTheme(this, [this] { update(); });
}

void MeetingSettingsOptionRow::setTexts(const QString& title, const QString& detail)
{
    setText(title);
    detail_ = detail;
    update();
}

void MeetingSettingsOptionRow::setSelected(bool selected, bool animate)
{
    // A row that already has the wanted state does nothing. That is why select() can set all four
    // rows and just the changed pair fades.
    if (selected_ == selected)
        return;
    selected_ = selected;
    // Resetting first drops a fade that is still running, so a quick second change starts from the
    // beginning. Without animate the animation stays stopped, and paintEvent then draws the final
    // look at once.
    turn_->reset();
    if (animate)
        turn_->start(AnimationController::Mode::Once);
    update();
}

bool MeetingSettingsOptionRow::animating() const
{
    return turn_->isAnimating();
}

QSize MeetingSettingsOptionRow::sizeHint() const
{
    return {320, kRowHeight};
}

void MeetingSettingsOptionRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(16, 0, -16, 0);
    // Both texts end 12 px before the radio circle and are shortened with an ellipsis when they
    // are longer.
    const int textRight = inner.right() - kRadio - 12;
    painter.setPen(colors.appBarText);
    painter.setFont(appFont(15, QFont::DemiBold));
    const QRect titleBox(inner.left(), 11, textRight - inner.left(), 22);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, titleBox.width()));
    painter.setPen(colors.secondaryText);
    painter.setFont(appFont(12));
    const QRect detailBox(inner.left(), 34, textRight - inner.left(), 18);
    painter.drawText(detailBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(detail_, Qt::ElideRight, detailBox.width()));

    // The selected look fades in (or out) over the turn.
    const double t = turn_->isAnimating() ? turn_->value() : 1.0;
    // The share of the selected look. A quarter of the way through, a newly selected row has 0.25,
    // so the disc is drawn at 0.25 and the empty ring at 0.75; a row losing its selection has 0.75
    // at that moment. At rest just one of the two is drawn.
    const double shown = selected_ ? t : 1.0 - t;
    // The added 1 makes up for QRect::right() being the last pixel inside: in a row 320 px wide it
    // is 303, and the circle ends at 304, exactly 16 px from the edge.
    const QRectF circle(inner.right() - kRadio + 1, (height() - kRadio) / 2.0, kRadio, kRadio);
    if (shown < 1.0) {
        painter.setOpacity(1.0 - shown);
        painter.setPen(QPen(colors.secondaryText, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    if (shown > 0.0) {
        painter.setOpacity(shown);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(circle);
        painter.drawPixmap(circle.adjusted(4, 4, -4, -4).toRect(),
                           meetingIcon(QStringLiteral("check"), 14, Qt::white, devicePixelRatioF()));
    }
}

// ----------------------------------------------------------------- sheet

VoiceMeetingSettingsSheet::VoiceMeetingSettingsSheet(bool requestToSpeak, bool approvalRequired,
                                                     VoiceMeetingSettingsActions actions, QWidget* parent)
    : QWidget(parent), requestToSpeak_(requestToSpeak), approval_(approvalRequired), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("voiceMeetingSettingsSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content scrolls when it is higher than the sheet. The scroll area and its body are
    // transparent, so the surface painted by the sheet itself shows through.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("meetingSettingsBody"));
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kSideInset, 10, kSideInset, 24);
    column->setSpacing(0);

    // The drag handle is painted by the sheet in this room.
    column->addSpacing(18);

    auto* titleRow = new QHBoxLayout;
    title_ = textLabel(20, QFont::Bold, body);
    title_->setObjectName(QStringLiteral("meetingSettingsTitle"));
    titleRow->addWidget(title_, 1);
    auto* close = new QToolButton(body);
    close->setObjectName(QStringLiteral("meetingSettingsClose"));
    close->setFixedSize(36, 36);
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close_ = close;
    titleRow->addWidget(close_);
    column->addLayout(titleRow);
    column->addSpacing(16);

    speakSection_ = textLabel(13, QFont::DemiBold, body);
    column->addWidget(speakSection_);
    column->addSpacing(8);
    // The rows and labels are created without texts; the apply() at the end of the constructor
    // fills them.
    openMic_ = new MeetingSettingsOptionRow(QString(), QString());
    openMic_->setObjectName(QStringLiteral("meetingSettingsOpenMic"));
    requestRow_ = new MeetingSettingsOptionRow(QString(), QString());
    requestRow_->setObjectName(QStringLiteral("meetingSettingsRequestToSpeak"));
    speakCard_ = new OptionCard(openMic_, requestRow_, body);
    column->addWidget(speakCard_);
    column->addSpacing(20);

    joinSection_ = textLabel(13, QFont::DemiBold, body);
    column->addWidget(joinSection_);
    column->addSpacing(8);
    joinFreely_ = new MeetingSettingsOptionRow(QString(), QString());
    joinFreely_->setObjectName(QStringLiteral("meetingSettingsJoinFreely"));
    approvalRow_ = new MeetingSettingsOptionRow(QString(), QString());
    approvalRow_->setObjectName(QStringLiteral("meetingSettingsApproval"));
    joinCard_ = new OptionCard(joinFreely_, approvalRow_, body);
    column->addWidget(joinCard_);
    column->addSpacing(24);

    // The labels and the icon get their parent from the tile, which takes them over in its
    // constructor.
    muteLabel_ = textLabel(15, QFont::DemiBold, nullptr);
    muteNote_ = textLabel(10, QFont::Normal, nullptr);
    muteNote_->setObjectName(QStringLiteral("meetingSettingsMuteNote"));
    auto* muteTile = new SettingsTile(new MeetingIconView(MeetingGlyph::microphoneOff, meetingAccentColor(), 22),
                                      muteLabel_, muteNote_, body);
    muteTile->setObjectName(QStringLiteral("meetingSettingsMuteEveryone"));
    mute_ = muteTile;
    column->addWidget(mute_);
    column->addSpacing(12);
    endLabel_ = textLabel(15, QFont::DemiBold, nullptr);
    auto* endTile = new SettingsTile(new PowerIcon, endLabel_, nullptr, body);
    endTile->setObjectName(QStringLiteral("meetingSettingsEndMeeting"));
    end_ = endTile;
    column->addWidget(end_);
    column->addStretch(1);

    connect(close_, &QAbstractButton::clicked, this, [this] { closeBottomSheet(this); });
    // The first argument names the section, true for speaking and false for joining; the second is
    // the new value of its boolean. Thus (true, false) is open mic and (false, true) is approval
    // required.
    auto chooseLater = [this](bool speakSection, bool value) {
        startDetached(choose(speakSection, value), QStringLiteral("VoiceMeetingSettingsSheet"),
                      QStringLiteral("choose"));
    };
    connect(openMic_, &QAbstractButton::clicked, this, [chooseLater] { chooseLater(true, false); });
    connect(requestRow_, &QAbstractButton::clicked, this, [chooseLater] { chooseLater(true, true); });
    connect(joinFreely_, &QAbstractButton::clicked, this, [chooseLater] { chooseLater(false, false); });
    connect(approvalRow_, &QAbstractButton::clicked, this, [chooseLater] { chooseLater(false, true); });
    connect(mute_, &QAbstractButton::clicked, this, [this] { runAndClose(actions_.muteEveryone); });
    connect(end_, &QAbstractButton::clicked, this, [this] { runAndClose(actions_.endMeeting); });

    new TextsWatcher(this, [this] { apply(); });
    followTheme(this, [this] { apply(); });
    // No fade for the first state: the sheet opens with the current settings already marked. Both
    // calls come last because they reach into widgets made throughout the constructor.
    select(false);
    apply();
}

VoiceMeetingSettingsSheet::~VoiceMeetingSettingsSheet() = default;

// Can run at any time after construction, as it sets texts and colours and leaves the selection
// alone. The style sheets and the close icon have their colours fixed in them, so they must be
// made again for a new theme.
void VoiceMeetingSettingsSheet::apply()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const bool dark = isDarkTheme(this);
    title_->setText(texts.pick("会议设置", "Meeting settings"));
    setTextColor(title_, colors.appBarText);
    close_->setIcon(QIcon(meetingIcon(QStringLiteral("close"), 20, colors.appBarText, devicePixelRatioF())));
    close_->setToolTip(texts.pick("关闭", "Close"));
    speakSection_->setText(texts.pick("发言权限", "Speaking permission"));
    joinSection_->setText(texts.pick("入会方式", "Join method"));
    setTextColor(speakSection_, colors.secondaryText);
    setTextColor(joinSection_, colors.secondaryText);
    openMic_->setTexts(texts.pick("自由发言", "Open mic"),
                       texts.pick("成员可自行开麦", "Members can unmute themselves"));
    requestRow_->setTexts(
        texts.pick("申请发言", "Request to speak"),
        texts.pick("成员需举手，管理员同意后才能开麦", "Members raise their hand and admins approve"));
    joinFreely_->setTexts(texts.pick("自由加入", "Join freely"),
                          texts.pick("群成员点击即可进入会议", "Group members can enter the meeting directly"));
    approvalRow_->setTexts(texts.pick("需要审核", "Approval required"),
                           texts.pick("成员申请后，管理员同意才能进入", "Members ask and an admin approves"));
    muteLabel_->setText(texts.pick("全员静音", "Mute everyone"));
    muteNote_->setText(
        texts.pick("所有成员（管理员除外）立即静音", "All participants except admins are muted immediately"));
    setTextColor(muteLabel_, meetingAccentColor());
    setTextColor(muteNote_, colors.secondaryText);
    endLabel_->setText(texts.pick("结束会议", "End meeting"));
    setTextColor(endLabel_, meetingDangerColor());
    // The casts hold because the constructor puts nothing but a SettingsTile into these two
    // fields.
    static_cast<SettingsTile*>(mute_)->setGround(lightBlue(dark), QColor());
    static_cast<SettingsTile*>(end_)->setGround(colors.surface, colors.line);
    update();
}

// Each pair of rows shows one boolean and its opposite, so exactly one row of a pair is marked.
void VoiceMeetingSettingsSheet::select(bool animate)
{
    openMic_->setSelected(!requestToSpeak_, animate);
    requestRow_->setSelected(requestToSpeak_, animate);
    joinFreely_->setSelected(!approval_, animate);
    approvalRow_->setSelected(approval_, animate);
}

// Shows the choice before the answer is known. With open mic selected, a tap on the request row
// sets requestToSpeak_ to true and keeps false as the previous value; if the action then answers
// false, the boolean returns to false and the rows fade back.
QCoro::Task<void> VoiceMeetingSettingsSheet::choose(bool speakSection, bool value)
{
    const QPointer<VoiceMeetingSettingsSheet> self(this);
    bool& selection = speakSection ? requestToSpeak_ : approval_;
    const bool previous = selection;
    selection = value;
    select(true);
    const auto& action = speakSection ? actions_.setSpeakMode : actions_.setJoinMode;
    // Without a callback the new selection simply stays.
    if (!action)
        co_return;
    auto changing = action(value);
    const std::optional<bool> answer = co_await std::move(changing);
    // A closed sheet keeps nothing of the answer.
    if (!self || !self->isVisible())
        co_return;
    // Just an explicit false takes the choice back. An empty answer leaves the new selection as it
    // is.
    if (answer.has_value() && !*answer) {
        (speakSection ? self->requestToSpeak_ : self->approval_) = previous;
        self->select(true);
    }
}

// An empty action still closes the sheet.
void VoiceMeetingSettingsSheet::runAndClose(const std::function<void()>& action)
{
    // A copy: closing the sheet deletes it.
    const std::function<void()> run = action;
    // The sheet closes before the action runs, so the confirmation that ending the meeting asks
    // for does not appear along with it. No member may be used after this.
    closeBottomSheet(this);
    if (run)
        run();
}

void VoiceMeetingSettingsSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).surface);
    const QRectF box(rect());
    QPainterPath path;
    // The same cut as on the room's card: the shape reaches 24 px below the sheet, so the lower
    // curves are cut off and just the top corners are round.
    path.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24);
    QPainterPath clip;
    clip.addRect(box);
    painter.drawPath(path.intersected(clip));
    QColor handle = themeColorsOf(this).secondaryText;
    handle.setAlphaF(0.35);
    painter.setBrush(handle);
    // The handle is 36 px wide and centred: on a sheet 560 px wide it runs from 262 to 298. It
    // belongs to the sheet and not to the scrolled body, so it keeps its place while the content
    // moves.
    painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 10, 36, 4), 2, 2);
}

QCoro::Task<QVariant> showMeetingSettingsSheet(QWidget* anchor, bool requestToSpeak, bool approvalRequired,
                                               VoiceMeetingSettingsActions actions)
{
    BottomSheetOptions options;
    options.maxWidth = 560;
    options.heightFraction = VoiceMeetingSettingsSheet::kHeightFraction;
    // The sheet paints its own surface with round corners, so the frame around it stays
    // transparent and adds no margins.
    options.transparent = true;
    options.margins = QMargins();
    // Without an anchor there is no theme to ask, and the barrier of the light theme is used.
    options.barrierColor = meetingParticipantSheetBarrier(anchor ? isDarkTheme(anchor) : false);
    auto* content = new VoiceMeetingSettingsSheet(requestToSpeak, approvalRequired, std::move(actions));
    QCoro::Task<QVariant> shown = showBottomSheet(anchor, content, options);
    // Completes when the bottom sheet does. The choices have gone through the callbacks by then,
    // so a caller can ignore the value.
    co_return co_await std::move(shown);
}

}  // namespace quillo
