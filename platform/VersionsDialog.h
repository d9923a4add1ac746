#pragma once

#include "platform/OrvaDialogs.h"

#include <QDialog>
#include <vector>

class QButtonGroup;

// Both versions of each thing that two saves changed differently, side by
// side, each with its choice: keep mine, keep theirs, or keep both where
// both can stand. Starts on the choice that loses nothing.
class VersionsDialog : public QDialog {
    Q_OBJECT

public:
    VersionsDialog(const QString& text, const std::vector<VersionConflict>& conflicts, QWidget* parent = nullptr);

    std::vector<VersionConflict::Choice> choices() const;

private:
    std::vector<QButtonGroup*> m_groups;
};
