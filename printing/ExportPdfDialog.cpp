/*
 * A dialog that gathers the PDF file name, the choice between card colour and white, and a page
 * layout that starts as FlipchartPdf's default. browse and pageSetup only change the dialog's own
 * state. accept checks the name, completes it and confirms a replacement before closing with
 * Accepted; the caller then reads fileName, paintCardColor and pageLayout. The widgets carry
 * object names and are also reachable through accessors.
 */
#include "printing/ExportPdfDialog.h"

#include "printing/FlipchartPdf.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ExportPdfDialog::ExportPdfDialog(QWidget* parent)
    : QDialog(parent)
    , m_pageLayout(FlipchartPdf::defaultPageLayout())
{
    // Object names let the widgets be looked up by name with findChild.
    setObjectName(QStringLiteral("FrmExportPdf"));
    setWindowTitle(QStringLiteral("Export Flipchart to PDF"));

    m_edtFile = new QLineEdit(this);
    m_edtFile->setObjectName(QStringLiteral("edtFile"));
    m_edtFile->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    auto* file = new QHBoxLayout;
    file->addWidget(m_edtFile, 1);
    file->addWidget(browse);

    m_rbCardColor = new QRadioButton(QStringLiteral("In the flipchart's &card colour"), this);
    m_rbCardColor->setObjectName(QStringLiteral("rbCardColor"));
    m_rbWhite = new QRadioButton(QStringLiteral("&White"), this);
    m_rbWhite->setObjectName(QStringLiteral("rbWhite"));
    // Card colour is the default. The two buttons share this parent, so they are mutually
    // exclusive.
    m_rbCardColor->setChecked(true);
    auto* colour = new QVBoxLayout;
    colour->addWidget(m_rbCardColor);
    colour->addWidget(m_rbWhite);

    auto* setup = new QPushButton(QStringLiteral("Page &Setup..."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // In ActionRole the button does not close the dialog.
    buttons->addButton(setup, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Export"));

    auto* form = new QFormLayout;
    // A label shows its access key only with a buddy to give the focus to.
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
    fileLabel->setBuddy(m_edtFile);
    form->addRow(fileLabel, file);
    form->addRow(QStringLiteral("Pages:"), colour);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &ExportPdfDialog::browse);
    connect(setup, &QPushButton::clicked, this, &ExportPdfDialog::pageSetup);
    // Routed to the overriding accept, so the name is checked before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportPdfDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportPdfDialog::reject);
}

QString ExportPdfDialog::fileName() const
{
    // Trimmed, so a name made only of spaces counts as empty in accept.
    return m_edtFile->text().trimmed();
}

void ExportPdfDialog::setFileName(const QString& fileName)
{
    m_edtFile->setText(fileName);
}

bool ExportPdfDialog::paintCardColor() const
{
    return m_rbCardColor->isChecked();
}

// Checking one button unchecks the other.
void ExportPdfDialog::setPaintCardColor(bool paint)
{
    (paint ? m_rbCardColor : m_rbWhite)->setChecked(true);
}

// Starts from the current name. Cancelling returns an empty string, which leaves the field as it
// was.
void ExportPdfDialog::browse()
{
    // Qt's own dialog, as everywhere in the program; it asks before replacing.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), fileName(),
                                                        QStringLiteral("PDF document (*.pdf)"), nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty())
        setFileName(chosen);
}

void ExportPdfDialog::pageSetup()
{
    // A throwaway PDF printer carries the layout into QPageSetupDialog. The layout is kept only on
    // Accept, so Cancel leaves the earlier one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(m_pageLayout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_pageLayout = printer.pageLayout();
}

void ExportPdfDialog::accept()
{
    QString name = fileName();
    // An empty name keeps the dialog open, with the focus back in the field.
    if (name.isEmpty()) {
        m_edtFile->setFocus();
        return;
    }
    // "report" becomes "report.pdf", while "report.txt" and "my.report" already have a suffix and
    // are left alone.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    // Written back, so fileName() returns the completed name to the caller.
    setFileName(name);
    // Answering anything but Yes keeps the dialog open.
    if (QFileInfo::exists(name)
        && QMessageBox::question(this, windowTitle(),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name))
               != QMessageBox::Yes)
        return;
    QDialog::accept();
}
