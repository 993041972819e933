#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace embedding {

// What one native plugin receives when it is registered: the messenger its
// channels live on and the view it may attach native UI to.
class EMBEDDING_EXPORT PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, BinaryMessenger* messenger, QWidget* view);

    QString pluginName() const { return pluginName_; }
    BinaryMessenger* messenger() const { return messenger_; }
    QWidget* view() const { return view_; }

private:
    QString pluginName_;
    BinaryMessenger* messenger_;
    QPointer<QWidget> view_;
};

// Every plugin library exports one function of this shape.
using PluginRegisterFunction = void (*)(PluginRegistrar* registrar);

}  // namespace embedding
