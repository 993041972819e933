#pragma once

#include "lib/app/view_model/view_model_base.h"

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// One red packet as its open-and-claim view sees it. So far it holds the
// packet's id; its load has nothing to fetch yet and only counts the calls.
// The locator's factory takes the id.
class RedPacketViewModel : public ViewModelBase {
    Q_OBJECT

public:
    explicit RedPacketViewModel(QString redPacketId);

    const QString& redPacketId() const { return redPacketId_; }
    QCoro::Task<void> load();
    int loadCount() const { return loadCount_; }

private:
    QString redPacketId_;
    int loadCount_ = 0;
};

// How a red packet's open-and-claim dialog is shown: the wallet views
// install it with their routes. It completes when the dialog closes.
using RedPacketDialogOpener = std::function<QCoro::Task<void>(QString redPacketId)>;
void setRedPacketDialogOpener(RedPacketDialogOpener opener);
// Nothing without an installed dialog (logged).
QCoro::Task<void> openRedPacketDialog(QString redPacketId);

}  // namespace quillo
