/*
 * Shows the user's own QR code as a card and saves a picture of that card to the gallery. A
 * stacked layout holds a loading, an error and a card view; rebuild picks one from the view
 * model's state and runs again whenever the model reports a change. Saving is a coroutine that
 * renders the card to PNG bytes and sends them over a method channel. The widget may be destroyed
 * while the coroutine waits, so it checks a guarded pointer after each wait before touching
 * members. Two flags keep the running save apart from the busy look of its button.
 */
#include "lib/contacts/views/my_qr_card.h"

#include "embedding/method_channel.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/contacts/my_qr_card_view_model.h"
#include "lib/contacts/views/qr_card_view.h"
#include "lib/transport/api/media_urls.h"

#include <QBuffer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <qcorotimer.h>

#include <stdexcept>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[MyQrCard]");
const QColor kAccent(0x17, 0x7E, 0xFE);
// The card's fixed parts add up to 407: margins 20 + 20, header 52, gaps 16 + 16 + 19, code box
// 220 and button 44. That leaves 20 for the caption, so the loading and error views keep about the
// card's height.
constexpr int kFrameHeight = 427;
constexpr int kBoxSide = 220;
constexpr int kCodeSide = 186;
constexpr qreal kExportRatio = 3;

QLabel* textLabel(int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(appFont(pixelSize, bold ? QFont::Bold : QFont::Normal));
    label->setWordWrap(true);
    return label;
}

// At most two lines with an ellipsis at the label's width.
QString twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // Measures the text as one line against twice the width. At width 200, a text 400 wide is
    // returned whole, while a longer one is shortened to 400 less an average character, which
    // gives the wrapping some slack. A width of zero or less leaves the text alone.
    if (width <= 0 || metrics.horizontalAdvance(text) <= 2 * width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, 2 * width - metrics.averageCharWidth());
}

QPixmap saveIconPixmap(qreal ratio)
{
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/add_friend_save.svg"));
    // At ratio 3 this gives 60 x 60 pixels shown at 20 x 20, so the icon stays sharp in the
    // exported picture too.
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Waits for the next turn of the event loop, after the paint that is due.
QCoro::Task<void> nextTurn()
{
    // The timer lives in the coroutine's frame and so survives until the wait is over. A zero
    // timeout fires once the event loop gets its turn.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

QByteArray renderPng(QWidget* card)
{
    // A card 300 wide gives an image 900 pixels wide. The ratio set on the next line lets the card
    // draw in its own units and fill it.
    QImage image(card->size() * kExportRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kExportRatio);
    image.fill(Qt::transparent);
    // Draws the children but leaves out the window background, so the corners outside the rounded
    // card stay transparent in the PNG.
    card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Empty bytes mean failure; save turns them into an exception.
    if (!writer.write(image))
        return {};
    return bytes;
}

}  // namespace

MyQrCard::MyQrCard(std::shared_ptr<MyQrCardViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel))
{
    setObjectName(QStringLiteral("myQrCard"));
    views_ = new QStackedLayout(this);
    views_->setContentsMargins(0, 0, 0, 0);

    // Builds the plain rounded panel shared by the loading and error views. The name serves as
    // object name and style selector, which keeps the background off child widgets. The style
    // callback copies just the pointer, so `name` has to be a string literal or live as long.
    const auto frame = [this](const char* name) {
        auto* view = new QWidget(this);
        view->setObjectName(QLatin1String(name));
        view->setFixedHeight(kFrameHeight);
        view->setAttribute(Qt::WA_StyledBackground, true);
        setThemedStyleSheet(view, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("QWidget#%1 { background: %2; border-radius: 22px; }")
                .arg(QLatin1String(name), themed.surface.name());
        });
        return view;
    };
    loadingView_ = frame("myQrCardLoading");
    auto* loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addStretch(1);
    auto* spinner = new ActivitySpinner(48, 4, loadingView_);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addSpacing(16);
    loadingText_ = textLabel(14, false, loadingView_);
    loadingText_->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText_);
    loadingLayout->addStretch(1);

    errorView_ = frame("myQrCardError");
    auto* errorLayout = new QVBoxLayout(errorView_);
    errorLayout->setContentsMargins(24, 0, 24, 0);
    errorLayout->addStretch(1);
    auto* errorIcon = new QLabel(QStringLiteral("!"), errorView_);
    errorIcon->setObjectName(QStringLiteral("myQrCardErrorIcon"));
    errorIcon->setFixedSize(48, 48);
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setFont(appFont(28, QFont::Bold));
    setThemedStyleSheet(errorIcon, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: white; background: %1; border-radius: 24px;").arg(themed.error.name());
    });
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorLayout->addSpacing(16);
    errorText_ = textLabel(14, false, errorView_);
    errorText_->setObjectName(QStringLiteral("myQrCardErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText_);
    errorLayout->addSpacing(8);
    retry_ = new QPushButton(errorView_);
    retry_->setObjectName(QStringLiteral("myQrCardRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(retry_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QPushButton { color: %1; border: none; font-size: 15px; }").arg(kAccent.name());
    });
    errorLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    connect(retry_, &QPushButton::clicked, this,
            [this] { startDetached(viewModel_->retryProfile(), kTag, QStringLiteral("retry")); });

    views_->addWidget(loadingView_);
    views_->addWidget(errorView_);
    // The card's widgets must exist before the two calls at the end of this constructor, since
    // retranslate and rebuild write to them.
    buildCard();
    new TextsWatcher(this, [this] { retranslate(); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, &MyQrCard::rebuild);
    retranslate();
    rebuild();
}

MyQrCard::~MyQrCard() = default;

void MyQrCard::buildCard()
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("myQrCardBody"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QWidget#myQrCardBody { background: %1; border-radius: 22px; }")
            .arg(themed.surface.name());
    });
    card_ = card;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto* header = new QWidget(card);
    header->setFixedHeight(52);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto* ring = new QWidget(header);
    ring->setObjectName(QStringLiteral("myQrCardAvatarRing"));
    ring->setFixedSize(48, 48);
    ring->setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(ring, [=, this](const AppThemeColors&) {
        return QStringLiteral("QWidget#myQrCardAvatarRing { border: 2px solid %1; border-radius: 24px; }")
            .arg(kAccent.name());
    });
    UserAvatarConfig avatarConfig;
    avatarConfig.size = 44;
    avatar_ = new UserAvatar(avatarConfig, ring);
    // The ring is 48 wide with a 2 px border, so the 44 px avatar at (2, 2) fits exactly inside
    // it.
    avatar_->move(2, 2);
    headerRow->addWidget(ring, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    name_ = textLabel(17, true, header);
    name_->setObjectName(QStringLiteral("myQrCardName"));
    handle_ = textLabel(13, false, header);
    handle_->setObjectName(QStringLiteral("myQrCardHandle"));
    setThemedStyleSheet(handle_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(handle_);
    names->addStretch(1);
    headerRow->addLayout(names, 1);
    layout->addWidget(header);
    layout->addSpacing(16);

    codeBox_ = new QWidget(card);
    codeBox_->setObjectName(QStringLiteral("myQrCardCodeBox"));
    codeBox_->setFixedSize(kBoxSide, kBoxSide);
    codeBox_->setAttribute(Qt::WA_StyledBackground, true);
    // White in every theme, unlike the card around it, so the code keeps its light background. The
    // 186 px code in the 220 px box leaves 17 px on each side.
    codeBox_->setStyleSheet(QStringLiteral("QWidget#myQrCardCodeBox { background: white; border-radius: 16px; }"));
    auto* boxLayout = new QVBoxLayout(codeBox_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(codeBox_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    caption_ = textLabel(13, false, card);
    caption_->setObjectName(QStringLiteral("myQrCardCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(caption_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    layout->addWidget(caption_);
    layout->addSpacing(19);

    saveButton_ = new QPushButton(card);
    saveButton_->setObjectName(QStringLiteral("myQrCardSave"));
    saveButton_->setFixedHeight(44);
    saveButton_->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(saveButton_, [=, this](const AppThemeColors&) {
        // The disabled style repeats the normal colour, so the button does not turn grey while a
        // save runs; the spinner alone shows the wait.
        return QStringLiteral("QPushButton { background: %1; border: none; border-radius: 14px; }"
                              "QPushButton:disabled { background: %1; }")
            .arg(kAccent.name());
    });
    // The button has no text of its own. Icon, spinner and label sit in a layout inside it, with
    // stretches on both sides to keep them centred.
    auto* buttonRow = new QHBoxLayout(saveButton_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    saveIcon_ = new QLabel(saveButton_);
    saveIcon_->setPixmap(saveIconPixmap(kExportRatio));
    // Lets clicks on the icon fall through to the button; the text label does the same.
    saveIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveSpinner_ = new ActivitySpinner(16, 2, saveButton_);
    saveSpinner_->setColor(QColor(Qt::white));
    saveSpinner_->setObjectName(QStringLiteral("myQrCardSaveSpinner"));
    saveSpinner_->hide();
    saveText_ = new QLabel(saveButton_);
    saveText_->setFont(appFont(15, QFont::DemiBold));
    saveText_->setStyleSheet(QStringLiteral("color: white;"));
    saveText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonRow->addWidget(saveIcon_);
    buttonRow->addWidget(saveSpinner_);
    buttonRow->addWidget(saveText_);
    buttonRow->addStretch(1);
    layout->addWidget(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { startDetached(save(), kTag, QStringLiteral("save")); });
    views_->addWidget(card);
}

void MyQrCard::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    loadingText_->setText(texts.pick("二维码生成中…", "Generating QR code…"));
    retry_->setText(texts.pick("重试", "Retry"));
    caption_->setText(texts.pick("扫一扫上面的二维码，加我为好友", "Scan the QR code above to add me as a friend"));
    saveText_->setText(texts.pick("保存图片", "Save image"));
    // The error message and its fallback depend on the language and are set in rebuild, so it has
    // to run again here.
    rebuild();
}

void MyQrCard::rebuild()
{
    const MyQrCardViewModel& vm = *viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    const QString payload = vm.payload();
    // Loading is tested first, so a retry shows the spinner even if an earlier error or payload is
    // still there.
    if (vm.profileLoading()) {
        views_->setCurrentWidget(loadingView_);
        return;
    }
    // A profile that loaded without a payload counts as an error, since there is nothing to
    // encode.
    if (vm.profileError() || payload.isEmpty()) {
        const QString fallback =
            texts.pick("无法加载二维码，请重试。", "Could not load your QR code. Please try again.");
        // The fallback is used twice: as the default handed to errorMessageOf, and again when that
        // returns no message.
        errorText_->setText(errorMessageOf(vm.profileApiError(), fallback).value_or(fallback));
        views_->setCurrentWidget(errorView_);
        return;
    }
    // Starts from the avatar's current config, so the size of 44 set in buildCard is kept while
    // name and picture change.
    UserAvatarConfig avatar = avatar_->config();
    avatar.name = vm.displayName();
    // The profile's address as sent may be a path on the API host.
    avatar.avatarUrl.reset();
    // The old address has just been cleared, so a user without a picture does not keep the
    // previous one.
    const QString avatarUrl = absoluteMediaUrl(vm.avatarUrl());
    if (!avatarUrl.isEmpty())
        avatar.avatarUrl = avatarUrl;
    avatar_->setConfig(avatar);
    // Takes off the card's side margins (20 + 20), the ring (48) and the gap (12). A width of 360
    // leaves 260 for the names; a width of 200 would leave 100 and is raised to 120.
    const int textWidth = std::max(120, width() - 40 - 48 - 12);
    name_->setText(twoLines(vm.displayName(), name_->font(), textWidth));
    handle_->setText(twoLines(QStringLiteral("@") + vm.handle(), handle_->font(), textWidth));
    // The code is made anew just when the payload differs, so a change of name or avatar leaves it
    // in place. Deleting the old view also takes it out of the layout, so the box holds one code
    // at a time.
    if (!code_ || code_->payload() != payload) {
        delete code_;
        code_ = new QrCardView(payload, kCodeSide, codeBox_);
        codeBox_->layout()->addWidget(code_);
        codeBox_->layout()->setAlignment(code_, Qt::AlignCenter);
    }
    refreshSaveButton();
    views_->setCurrentWidget(card_);
}

// Follows savingShown_ alone, so callers set that flag first and then call this.
void MyQrCard::refreshSaveButton()
{
    saveButton_->setEnabled(!savingShown_);
    saveIcon_->setVisible(!savingShown_);
    saveSpinner_->setVisible(savingShown_);
}

QCoro::Task<void> MyQrCard::save()
{
    // Stops a second click from starting another export. The button is still enabled during the
    // first wait, so its disabled state alone would not prevent that.
    if (saveRunning_)
        co_return;
    const MyQrCardViewModel& vm = *viewModel_;
    if (vm.profileLoading() || vm.profileError() || vm.payload().isEmpty())
        co_return;
    // Becomes null when the widget is destroyed. After a co_await, `this` may be gone, so members
    // are used only once this has been checked.
    const QPointer<MyQrCard> self(this);
    // Fetched before the first wait and kept in the coroutine's frame, so the toasts need nothing
    // from the widget later.
    const AppLocalizations texts = appTextsOf(this);
    saveRunning_ = true;
    try {
        // Repaints at once and then yields one turn of the event loop, so pending updates are done
        // before the card is rendered.
        if (card_)
            card_->repaint();
        co_await nextTurn();
        if (!self)
            co_return;
        if (!card_)
            throw std::runtime_error("QR card is not ready to export");
        QByteArray png = renderPng(card_);
        if (png.isEmpty())
            throw std::runtime_error("Could not encode QR card image");
        // Set after the card has been rendered, so the picture shows the button with its icon and
        // not with the spinner.
        savingShown_ = true;
        refreshSaveButton();
        // The time in milliseconds gives successive saves different file names.
        const QString fileName = QStringLiteral("my_qr_code_") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                 QStringLiteral(".png");
        QVariantMap arguments;
        arguments.insert(QStringLiteral("bytes"), png);
        arguments.insert(QStringLiteral("fileName"), fileName);
        // The argument map holds its own reference to the shared bytes, so this drops the local
        // one and leaves the data to be sent untouched.
        png.clear();
        const embedding::MethodChannel gallery(QString::fromLatin1(kGalleryChannel));
        const QString method = QStringLiteral("saveImage");
        const QVariant args = arguments;
        co_await gallery.invokeMethod(method, args);
        // The image is saved even if the card was closed during the call; just the toast is left
        // out.
        if (self)
            showToast(texts.pick("已保存到相册", "Saved to gallery"));
    } catch (...) {
        // Reached from a failed encoding as well as a failed channel call. Logging uses no member,
        // so it works after the widget is gone.
        debugLog(kTag + QStringLiteral(" Save failed: ") + describeError(std::current_exception()));
        if (self)
            showToast(texts.pick("无法保存二维码图片，请检查相册权限后重试。",
                                 "Could not save the QR image. Check photo permissions and try again."));
    }
    if (!self)
        co_return;
    // Runs after success and failure alike, so the next click can start a new save. If the error
    // came before the spinner was shown, savingShown_ is still false and the button needs no
    // refresh.
    saveRunning_ = false;
    if (savingShown_) {
        savingShown_ = false;
        refreshSaveButton();
    }
}

}  // namespace quillo
