#include "lib/app/view_model/view_model_base.h"

namespace quillo {

ViewModelBase::ViewModelBase(QObject* parent) : QObject(parent) {}

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::notifyIfActive()
{
    if (!disposed_)
        emit changed();
}

void ViewModelBase::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    // Listeners connected to changed() are released with the notifier.
    disconnect(this, &ViewModelBase::changed, nullptr, nullptr);
}

}  // namespace quillo
