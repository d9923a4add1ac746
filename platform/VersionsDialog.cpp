/*
 * Builds a modal choice among conflicting versions. There is one group box per conflict, with both
 * texts read-only side by side and an exclusive radio group beneath them. After the dialog is
 * accepted, choices() reads back one Choice per conflict, in the same order as the conflicts
 * passed in.
 */
#include "platform/VersionsDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The height is capped at 140 so that several conflicts fit in the scroll area at once.
QPlainTextEdit* versionView(const QString& text)
{
    auto* view = new QPlainTextEdit(text);
    view->setReadOnly(true);
    view->setMaximumHeight(140);
    return view;
}

} // namespace

VersionsDialog::VersionsDialog(const QString& text, const std::vector<VersionConflict>& conflicts, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Changed on both sides"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(text);
    intro->setWordWrap(true);
    // Plain text, so the caller's text is never taken as rich text.
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    for (const VersionConflict& conflict : conflicts) {
        auto* box = new QGroupBox(conflict.heading);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Mine (this computer):")), 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Theirs (on disk now):")), 0, 1);
        grid->addWidget(versionView(conflict.mine), 1, 0);
        grid->addWidget(versionView(conflict.theirs), 1, 1);
        // The group belongs to the box. Each button's id is the int value of its Choice, so
        // checkedId converts straight back to a Choice.
        auto* group = new QButtonGroup(box);
        auto* choices = new QHBoxLayout;
        auto add = [&](const QString& caption, VersionConflict::Choice choice) {
            auto* button = new QRadioButton(caption);
            group->addButton(button, int(choice));
            choices->addWidget(button);
            // The button for the conflict's preferred choice starts checked.
            button->setChecked(choice == conflict.preferred);
        };
        add(QStringLiteral("Keep &mine"), VersionConflict::Choice::Mine);
        add(QStringLiteral("Keep &theirs"), VersionConflict::Choice::Theirs);
        if (conflict.canKeepBoth)
            add(QStringLiteral("Keep &both (theirs as a new card after mine)"), VersionConflict::Choice::Both);
        choices->addStretch();
        grid->addLayout(choices, 2, 0, 1, 2);
        listLayout->addWidget(box);
        // Kept in conflict order, so the n-th entry of choices() answers the n-th conflict.
        m_groups.push_back(group);
    }
    listLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 520);
}

std::vector<VersionConflict::Choice> VersionsDialog::choices() const
{
    std::vector<VersionConflict::Choice> chosen;
    // checkedId is cast back to the Choice whose value was used as the button's id.
    for (const QButtonGroup* group : m_groups)
        chosen.push_back(VersionConflict::Choice(group->checkedId()));
    return chosen;
}
