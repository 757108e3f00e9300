#include "widgets/name_search.h"

#include "widgets/message_bar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Enter in the field or in its open list of names.
class NameSearch final : public QObject
{
public:
    NameSearch(QComboBox *combo, std::function<void()> chosen)
        : QObject(combo), combo_(combo), chosen_(std::move(chosen))
    {
        setObjectName(u"nameSearch"_s);
    }

    void enter()
    {
        QAbstractItemView *popup = combo_->completer()->popup();
        // A highlighted name in the open list wins over the text typed.
        QString text = combo_->currentText().trimmed();
        if (popup->isVisible()) {
            const QModelIndexList highlighted = popup->selectionModel()->selectedIndexes();
            if (!highlighted.isEmpty())
                text = highlighted.first().data().toString();
            popup->hide();
        }
        if (text.isEmpty())
            return;
        const int row = matchingRow(combo_, text);
        if (row < 0) {
            showMessage(combo_, u"No item matches \"%1\""_s.arg(text));
            return;
        }
        combo_->setCurrentIndex(row);
        emit combo_->activated(row);
        if (chosen_)
            chosen_();
    }

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The completer would hand Enter to the field, which ignores it while the list is open.
        enter();
        return true;
    }

private:
    QComboBox *combo_;
    std::function<void()> chosen_;
};

} // namespace

void makeNameSearch(QComboBox *combo, const QString &placeholder, std::function<void()> chosen)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setPlaceholderText(placeholder);
    // The field typed in is what a screen reader meets first: it carries the drop-down's name.
    combo->lineEdit()->setAccessibleName(combo->accessibleName().isEmpty() ? placeholder : combo->accessibleName());
    QCompleter *completer = combo->completer();
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    auto *search = new NameSearch(combo, std::move(chosen));
    completer->popup()->installEventFilter(search);
    QObject::connect(combo->lineEdit(), &QLineEdit::returnPressed, search, &NameSearch::enter);
    // A name picked from the list with the pointer moves on as Enter does.
    QObject::connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), search,
                     [search] { search->enter(); });
}

int chosenRow(const QComboBox *combo)
{
    const QString text = combo->currentText().trimmed();
    if (text.isEmpty())
        return -1;
    const int current = combo->currentIndex();
    if (current >= 0 && combo->itemText(current).compare(text, Qt::CaseInsensitive) == 0)
        return current;
    for (int row = 0; row < combo->count(); ++row)
        if (combo->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

int matchingRow(const QComboBox *combo, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < combo->count(); ++row)
        if (combo->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    for (int row = 0; row < combo->count(); ++row)
        if (combo->itemText(row).contains(text, Qt::CaseInsensitive))
            return row;
    return -1;
}
