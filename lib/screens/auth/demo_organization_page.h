#pragma once

#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <QPointer>

class QLabel;
class QPushButton;

namespace quillo {

// The demo build's stand-in for the company-code step (until that step
// exists): it keeps the demo server as the organization and goes on to
// sign-in or sign-up. Only built into the page table when the build names a
// demo organization.
class DemoOrganizationPage : public QWidget {
    Q_OBJECT

public:
    DemoOrganizationPage(QString apiBaseUrl, bool continueToLogin, QWidget* parent = nullptr);

    QPushButton* continueButton() const { return continue_; }

    static constexpr const char* kTenantCode = "demo";

private:
    void retranslate();
    static QCoro::Task<void> choose(QPointer<DemoOrganizationPage> page, QString apiBaseUrl, bool continueToLogin);

    QString apiBaseUrl_;
    bool continueToLogin_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* continue_;
};

// The demo organization this build names; empty for every other build.
QString demoOrganizationUrl();

}  // namespace quillo
