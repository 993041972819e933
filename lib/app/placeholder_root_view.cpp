// TEMPORARY: a plain root view until the app shell's router lands; the
// change that brings the real root view replaces this file.
#include "lib/app/root_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillo {

QWidget* createRootView()
{
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("rootView"));
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(QStringLiteral("维斯聊"), root);
    label->setObjectName(QStringLiteral("rootViewTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return root;
}

}  // namespace quillo
