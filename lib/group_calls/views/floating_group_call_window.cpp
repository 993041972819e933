/*
 * Builds the floating card of a minimised group call and keeps at most one card per session.
 * Changes of the call, the session or the app's texts lead to refresh(), which reads the session
 * anew and fills the header and the controls from it. Clicks and taps go the other way, into the
 * session or its call. The card holds its session weakly, so refresh(), clicks and taps first
 * check that it still exists.
 */
#include "lib/group_calls/views/floating_group_call_window.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/overlay_layer.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/views/floating_group_call_content.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("FloatingGroupCallWindow");

// Null when the session has no call. It runs before session_ is set, as an argument of the base
// class, so it works on the session passed in.
std::shared_ptr<Clock> clockOf(const ActiveGroupCallSession& session)
{
    const std::shared_ptr<GroupCall>& call = session.call();
    return call ? call->dependencies().clock : nullptr;
}

}  // namespace

FloatingGroupCallWindow::FloatingGroupCallWindow(std::shared_ptr<ActiveGroupCallSession> session, QWidget* host)
    : FloatingCallCard(host, QStringLiteral("floatingGroupCallWindow"), clockOf(*session)), session_(session)
{
    setCursor(Qt::PointingHandCursor);
    const std::shared_ptr<GroupCall>& call = session->call();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    header_ = new FloatingCallHeader(this);
    // Presses on the header fall through to the card, which would otherwise miss taps that land on
    // the title or avatar.
    header_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(header_);
    column->addStretch(1);

    // The button callbacks live as long as the controls; a shared pointer in them would keep an
    // ended session alive for as long as the card exists.
    const std::weak_ptr<ActiveGroupCallSession> weak = session;
    controls_ = new FloatingCallControls(
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                startDetached(s->call()->toggleMicrophone(!s->call()->muted()), kTag, QStringLiteral("mute"));
        },
        [weak] {
            if (const auto s = weak.lock(); s && s->call())
                startDetached(s->call()->toggleSpeaker(!s->call()->speakerOn()), kTag, QStringLiteral("speaker"));
        },
        [weak] {
            if (const auto s = weak.lock())
                startDetached(s->end(false), kTag, QStringLiteral("end"));
        },
        this);
    column->addWidget(controls_);
    if (call)
        connect(call.get(), &GroupCall::changed, this, [this] { refresh(); });
    connect(session.get(), &ActiveGroupCallSession::changed, this, [this] { refresh(); });
    new TextsWatcher(this, [this] { refresh(); });
    // Comes last because refresh() uses header_ and controls_ without a null check.
    start();
}

FloatingGroupCallWindow::~FloatingGroupCallWindow() = default;

void FloatingGroupCallWindow::refresh()
{
    // With the session or its call gone, the card keeps what it last showed.
    const std::shared_ptr<ActiveGroupCallSession> session = session_.lock();
    if (!session || !session->call())
        return;
    const FloatingGroupCallContent content = floatingGroupCallContent(*session);
    const AppLocalizations texts = appTextsOf(this);
    FloatingCallWindow::Status status;
    status.connectedSince = content.connectedAt;
    if (session->call()->status() == GroupCallStatus::ringing)
        status.ringingSince = wallNow();
    status.audioUnavailable = content.audioUnavailable;
    status.participantCount = content.participantCount;
    title_ = content.title;
    avatarUrl_ = content.avatarUrl;
    header_->set(
        title_, avatarUrl_,
        FloatingCallWindow::statusLine(status, FloatingCallWindow::elapsedAt(content.connectedAt, wallNow()), texts));
    controls_->setState(content.muted, content.speakerOn, texts);
    const QString tip = texts.pick("打开通话", "Open call");
    setToolTip(tip);
    setAccessibleName(tip);
}

void FloatingGroupCallWindow::tapped()
{
    // The call page again, which removes this window.
    if (const auto session = session_.lock())
        session->restoreFromMinimized();
}

namespace {

class WidgetGroupCallOverlayHost : public GroupCallOverlayHost {
public:
    void insertFloatingWindow(ActiveGroupCallSession& session, QObject* navigator) override
    {
        // Removing first means a second insert for the same session replaces its card. If no host
        // is found, the session is left with none.
        removeFloatingWindow(session);
        QWidget* host = overlayHostFor(navigator);
        if (!host)
            return;
        windows_.append({&session, new FloatingGroupCallWindow(session.shared_from_this(), host)});
    }
    void removeFloatingWindow(ActiveGroupCallSession& session) override
    {
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (it->first == &session) {
                if (it->second) {
                    // Removal can start in the card's own tapped(), so the card is hidden at once
                    // but deleted only when control is back in the event loop.
                    it->second->hide();
                    it->second->deleteLater();
                }
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // The session pointer is only a key to compare with and owns nothing. The QPointer turns null
    // if the card is destroyed elsewhere, for instance along with its parent widget.
    QList<QPair<ActiveGroupCallSession*, QPointer<FloatingGroupCallWindow>>> windows_;
};

}  // namespace

void installGroupCallOverlayHost()
{
    // Static, so the registered pointer stays valid after this function returns.
    static WidgetGroupCallOverlayHost host;
    setGroupCallOverlayHost(&host);
}

}  // namespace quillo
