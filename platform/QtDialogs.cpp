/*
 * Implements the dialogs interface with Qt widgets. Every box and dialog is parented to owner():
 * the active modal widget, else the active window, else the given parent. Message boxes and the
 * versions dialog also stay on top whenever any visible top-level window does. message maps each
 * kind to an icon and each button set to an escape button, then maps the clicked button back to an
 * answer. openFile turns the pipe-separated filter into Qt name filters and, when given a preview
 * callback, adds a label that shows the scaled image of the current file.
 */
#include "platform/QtDialogs.h"

#include "platform/FontColorDialog.h"
#include "platform/VersionsDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

QWidget* QtDialogs::owner() const
{
    // The window the user works in, so that a box is never stacked under a
    // dialog that is kept on top (the password dialogs are).
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // With no active window at all, the parent handed in at construction owns the box.
    return m_parent;
}

bool QtDialogs::anyWindowKeptOnTop()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Only visible windows count, so a hidden window kept on top does not lift the box.
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

MessageAnswer QtDialogs::message(MessageKind kind, const QString& text, MessageButtons buttons)
{
    QMessageBox box(owner());
    // A window kept on top elsewhere (the About box, say) must not cover it.
    if (anyWindowKeptOnTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(titleFor(kind));
    // Titles of cards and flipcharts are shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // The escape button is the one that Esc and closing the box stand for.
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The default covers Cancel and any other result: a box with only Ok answers Ok, and every
    // other set answers Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
}

QStringList QtDialogs::qtNameFilters(const QString& filter)
{
    // For example, "JPEG (*.jpg)|*.jpg;*.jpeg|All|*.*" gives "JPEG (*.jpg *.jpeg)" and "All
    // (*.*)".
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // With an odd number of parts, the last description has no patterns and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description often names its patterns already ("JPEG (*.jpg)"):
        // the dialog shows the patterns it really uses, once.
        QString description = parts[i];
        // Requiring open > 0 keeps a description that starts with "(" whole.
        if (const qsizetype open = description.lastIndexOf(u'('); open > 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

std::optional<QString> QtDialogs::openFile(const OpenFileRequest& request)
{
    QFileDialog dialog(owner(), request.title, request.initialDirectory);
    // Qt's own dialog: its name filters ignore letter case, as the data
    // directory's names do, and it takes a preview.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(request.filter));
    QString suffix = request.defaultExtension;
    // The first remove runs before the startsWith test is evaluated, so "*.txt" becomes ".txt" and
    // then "txt".
    suffix.remove(QStringLiteral("*")).remove(0, suffix.startsWith(u'.') ? 1 : 0);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(request.fileName);

    if (request.preview) {
        auto* preview = new QLabel(&dialog);
        preview->setObjectName(QStringLiteral("preview"));
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        // A square twelve text lines high: 16-pixel lines give 192 by 192.
        const int side = preview->fontMetrics().height() * 12;
        preview->setFixedSize(side, side);
        // The label goes in a new column at the right, starting at row 1 and spanning rowCount() -
        // 1 rows. If the layout is not a grid, the label is placed in no layout.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
        // The file list keeps its room beside the preview.
        dialog.resize(dialog.sizeHint().width() + side, dialog.sizeHint().height());
        // The label is the connection's context, so the connection ends with it. request is
        // captured by reference and stays valid because exec runs inside this call.
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [&request, preview](const QString& path) {
            QImage image;
            try {
                image = request.preview(path);
            } catch (const std::exception&) {
                // A file that is no picture simply shows none.
            }
            // Scaling by the device pixel ratio keeps the image sharp: at ratio 2 a 192-pixel
            // label fits the image into 384 by 384 pixels, then marks the pixmap as ratio 2.
            const qreal scale = preview->devicePixelRatioF();
            if (image.isNull()) {
                preview->setPixmap(QPixmap());
                return;
            }
            QPixmap shown = QPixmap::fromImage(image.scaled(preview->size() * scale, Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
            shown.setDevicePixelRatio(scale);
            preview->setPixmap(shown);
        });
    }
    // An accepted dialog with no selected file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtDialogs::chooseColor(const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, owner());
    // An invalid colour means the user cancelled.
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

std::optional<FontChoice> QtDialogs::chooseFont(const FontChoice& initial)
{
    FontColorDialog dialog(initial.font, initial.color, owner());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FontChoice{dialog.selectedFont(), dialog.selectedColor()};
}

std::optional<std::vector<VersionConflict::Choice>>
QtDialogs::chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts)
{
    VersionsDialog dialog(text, conflicts, owner());
    // Same stay-on-top rule as message boxes, so another window kept on top cannot cover the
    // choice.
    if (anyWindowKeptOnTop())
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choices();
}
