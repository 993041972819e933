/*
 * Asks for one existing file through a Qt file dialog and returns its name, absolute path and
 * size, or nothing when the dialog is not accepted. The coroutine suspends until the dialog
 * reports that it finished.
 */
#include "lib/media/views/file_dialog_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <qcorosignal.h>

namespace quillo {

FileDialogPicker::FileDialogPicker(QWidget* parent) : parent_(parent) {}

QStringList FileDialogPicker::nameFilters(const QList<FilePickerTypeGroup>& groups)
{
    QStringList filters;
    for (const FilePickerTypeGroup& group : groups) {
        QStringList patterns;
        for (const QString& extension : group.extensions)
            patterns.append(QStringLiteral("*.") + extension);
        // Both values go into one arg() call, so a "%2" inside a label stays plain text.
        filters.append(QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}

QCoro::Task<std::optional<PickedFile>> FileDialogPicker::pickFile(QList<FilePickerTypeGroup> groups)
{
    QWidget* owner = parent_ ? parent_.data() : QApplication::activeWindow();
    // The dialog deletes itself on close and may also go with its owner; the QPointer then turns
    // null, which is tested after the wait.
    QPointer<QFileDialog> dialog = new QFileDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(groups));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    const QFileInfo info(dialog->selectedFiles().first());
    PickedFile picked;
    picked.name = info.fileName();
    picked.path = info.absoluteFilePath();
    picked.length = info.size();
    co_return picked;
}

}  // namespace quillo
