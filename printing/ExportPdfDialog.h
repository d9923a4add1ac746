#pragma once

#include <QDialog>
#include <QPageLayout>

class QLineEdit;
class QRadioButton;

// Asks where "Export Flipchart to PDF..." writes and how: the file, the
// pages in the card colour or white, and the page setup.
class ExportPdfDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportPdfDialog(QWidget* parent = nullptr);

    QString fileName() const;
    void setFileName(const QString& fileName);
    bool paintCardColor() const;
    void setPaintCardColor(bool paint);
    QPageLayout pageLayout() const { return m_pageLayout; }
    void setPageLayout(const QPageLayout& layout) { m_pageLayout = layout; }

    QLineEdit* edtFile() const { return m_edtFile; }
    QRadioButton* rbCardColor() const { return m_rbCardColor; }
    QRadioButton* rbWhite() const { return m_rbWhite; }

    // Takes the name (".pdf" added when it has no extension) and asks
    // before an existing file is replaced.
    void accept() override;

private:
    void browse();
    void pageSetup();

    QLineEdit* m_edtFile;
    QRadioButton* m_rbCardColor;
    QRadioButton* m_rbWhite;
    QPageLayout m_pageLayout;
};
