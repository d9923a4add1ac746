#pragma once

#include "platform/OrvaDialogs.h"

class QWidget;

// The real dialogs: Qt's message boxes and file dialog.
class QtDialogs : public OrvaDialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }

    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer message(MessageKind kind, const QString& text, MessageButtons buttons) override;
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<std::vector<VersionConflict::Choice>>
    chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts) override;

    // "Description|*.a;*.b|Other|*.c" in the form Qt's file dialog takes,
    // "Description (*.a *.b)", one entry per line.
    static QStringList qtNameFilters(const QString& filter);

private:
    // The window a dialog belongs to: the one the user works in.
    QWidget* owner() const;
    static bool anyWindowKeptOnTop();

    QWidget* m_parent;
};
