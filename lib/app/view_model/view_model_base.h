#pragma once

#include <QObject>

namespace quillo {

// The change notifier of every view model. View models keep their state in
// their own fields and call notifyIfActive() after each change; once disposed
// the notifier is silent, so asynchronous work that finishes after the screen
// has gone may still run to its end without reaching any listener.
class ViewModelBase : public QObject {
    Q_OBJECT

public:
    explicit ViewModelBase(QObject* parent = nullptr);
    ~ViewModelBase() override;

    bool isDisposed() const { return disposed_; }

    // Emits changed() unless disposed.
    void notifyIfActive();
    // Marks the view model disposed and drops every listener. Idempotent.
    virtual void dispose();

signals:
    void changed();

private:
    bool disposed_ = false;
};

}  // namespace quillo
