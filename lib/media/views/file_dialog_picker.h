#pragma once

#include "lib/media/attachment_picking.h"

#include <QPointer>
#include <QWidget>

namespace quillo {

// The desktop's file dialog, one type group per filter line ("Documents
// (*.pdf *.doc ...)"); not modal to the event loop: the pick waits for the
// dialog's answer.
class FileDialogPicker : public FilePicker {
public:
    // `parent` gives the window the dialog belongs to; none: the active window.
    explicit FileDialogPicker(QWidget* parent = nullptr);
    QCoro::Task<std::optional<PickedFile>> pickFile(QList<FilePickerTypeGroup> groups) override;
    static QStringList nameFilters(const QList<FilePickerTypeGroup>& groups);

private:
    QPointer<QWidget> parent_;
};

}  // namespace quillo
