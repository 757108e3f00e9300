#include "sections/demand/demand_log_form_dialog.h"

#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/name_search.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxSuggestions = 8;

std::optional<double> positiveNumber(const QString &text)
{
    return readNumber(text, NumberRange::AboveZero);
}

// A field under its caption.
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(captionLabel(caption, box, field));
    column->addWidget(field);
    field->setAccessibleName(caption);
    return box;
}

// The picker behind "Change": a calendar from 1 January 2020 to a year ahead.
class DatePickerDialog final : public CardDialog
{
public:
    DatePickerDialog(QWidget *context, const QDate &date, const QDate &latest)
        : CardDialog(context, u"Demand Date"_s), calendar_(new QCalendarWidget)
    {
        setObjectName(u"demandDatePicker"_s);
        calendar_->setObjectName(u"demandCalendar"_s);
        calendar_->setAccessibleName(u"Demand date"_s);
        calendar_->setDateRange(QDate(2020, 1, 1), latest);
        calendar_->setSelectedDate(date);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        body()->addWidget(calendar_);
        connect(addTextAction(u"Cancel"_s), &QPushButton::clicked, this, &QDialog::reject);
        auto *ok = new QPushButton(u"OK"_s);
        ok->setObjectName(u"demandDateOk"_s);
        ok->setProperty("filled", true);
        ok->setAutoDefault(false);
        addAction(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // Enter on a day picks it.
        connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
        calendar_->setFocus();
    }

    QDate date() const { return calendar_->selectedDate(); }

private:
    QCalendarWidget *calendar_;
};

} // namespace

DemandLogFormDialog::DemandLogFormDialog(QWidget *context, std::optional<DemandEntry> entry)
    : CardDialog(context, entry ? u"Edit Demand"_s : u"Record Demand"_s, 580),
      entry_(std::move(entry)),
      items_(Providers::catalog().items()),
      date_(entry_ ? QDate::fromString(entry_->demandDate, u"yyyy-MM-dd"_s) : QDate::currentDate()),
      dateLabel_(new QLabel),
      changeDate_(new QPushButton(u"Change"_s)),
      item_(new QComboBox),
      quantity_(new QLineEdit),
      unit_(new QLabel),
      buyer_(new QLineEdit),
      completer_(new QCompleter(this)),
      suggestionModel_(new QStringListModel(this)),
      notes_(new QLineEdit),
      cancel_(nullptr),
      saveButton_(new BusyButton(entry_ ? u"Save"_s : u"Save All"_s))
{
    setObjectName(u"demandLogFormDialog"_s);
    if (!date_.isValid())
        date_ = QDate::currentDate();

    buildDateRow();
    QWidget *quantityBox = prepareFields();
    if (isEditMode())
        buildEditFields(quantityBox);
    else
        buildLineEntry(quantityBox);
    connectFields();
    buildActions();
    item_->setFocus();

    QPointer<DemandLogFormDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !Providers::buyer().isLoaded())
            detach(self, Providers::buyer().load());
    });
}

// The demand's date and the button that changes it.
void DemandLogFormDialog::buildDateRow()
{
    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    auto *calendarIcon = new IconLabel(Icons::icon("calendar_today"_icon, 20, &ThemeColors::primary), 20);
    calendarIcon->setObjectName(u"demandDateIcon"_s);
    dateRow->addWidget(calendarIcon);
    dateLabel_->setObjectName(u"demandDateLabel"_s);
    dateLabel_->setStyleSheet(u"font-weight: 600;"_s);
    dateRow->addWidget(dateLabel_);
    changeDate_->setObjectName(u"changeDateButton"_s);
    changeDate_->setProperty("flat", true);
    changeDate_->setAutoDefault(false);
    changeDate_->setAccessibleName(u"Change demand date"_s);
    dateRow->addWidget(changeDate_);
    dateRow->addStretch();
    body()->addLayout(dateRow);
    setDemandDate(date_);
}

// The line's fields, set up before either layout places them; returns the quantity with its unit.
QWidget *DemandLogFormDialog::prepareFields()
{
    item_->setObjectName(u"demandItemField"_s);
    for (const Item &item : std::as_const(items_))
        item_->addItem(item.name, QVariant::fromValue(item.id));
    // Typed names match anywhere, as at the till; Enter takes one and moves on to the quantity.
    makeNameSearch(item_, u"Type to search items"_s, [this] {
        quantity_->setFocus();
        quantity_->selectAll();
    });
    item_->setCurrentIndex(-1);
    quantity_->setObjectName(u"demandQuantityField"_s);
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    unit_->setObjectName(u"demandUnitLabel"_s);
    unit_->setProperty("role", u"caption"_s);
    unit_->setMinimumWidth(36);
    auto *quantityBox = new QWidget;
    auto *quantityRow = new QHBoxLayout(quantityBox);
    quantityRow->setContentsMargins(0, 0, 0, 0);
    quantityRow->setSpacing(6);
    quantityRow->addWidget(quantity_, 1);
    quantityRow->addWidget(unit_);
    buyer_->setObjectName(u"demandBuyerField"_s);
    completer_->setModel(suggestionModel_);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setMaxVisibleItems(MaxSuggestions);
    completer_->setWidget(buyer_);
    notes_->setObjectName(u"demandNotesField"_s);
    return quantityBox;
}

// One entry's fields, filled from it, one under the other.
void DemandLogFormDialog::buildEditFields(QWidget *quantityBox)
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).id == entry_->itemId)
            item_->setCurrentIndex(i);
    // Written as a real number: 5 reads 5.0.
    const QString quantity = QString::number(entry_->quantity, 'g', 15);
    quantity_->setText(quantity.contains(u'.') || quantity.contains(u'e') ? quantity : quantity + u".0"_s);
    notes_->setText(entry_->notes);
    buyer_->setText(entry_->buyerName);
    body()->addWidget(captioned(u"Item *"_s, item_, card()));
    body()->addWidget(captioned(u"Quantity *"_s, quantityBox, card()));
    quantity_->setAccessibleName(u"Quantity *"_s);
    body()->addWidget(captioned(u"Buyer"_s, buyer_, card()));
    body()->addWidget(captioned(u"Notes (optional)"_s, notes_, card()));
}

// A line's fields in two rows with "Add Line", then the lines added so far.
void DemandLogFormDialog::buildLineEntry(QWidget *quantityBox)
{
    auto *addLabel = new QLabel(u"Add Line"_s);
    addLabel->setStyleSheet(u"font-weight: 600;"_s);
    body()->addWidget(addLabel);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(captioned(u"Item *"_s, item_, card()), 3);
    first->addWidget(captioned(u"Qty *"_s, quantityBox, card()), 1);
    quantity_->setAccessibleName(u"Qty *"_s);
    body()->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(captioned(u"Buyer"_s, buyer_, card()), 3);
    second->addWidget(captioned(u"Notes"_s, notes_, card()), 2);
    addButton_ = new QPushButton;
    addButton_->setObjectName(u"addLineButton"_s);
    addButton_->setIcon(Icons::icon("add"_icon, 20, &ThemeColors::onSecondaryContainer));
    addButton_->setToolTip(u"Add Line (Enter)"_s);
    addButton_->setAccessibleName(u"Add Line"_s);
    addButton_->setAutoDefault(false);
    addButton_->setProperty("tonal", true);
    addButton_->setStyleSheet(u"QPushButton { border-radius: 8px; padding: 0; }"_s);
    // As tall as the fields beside it.
    buyer_->ensurePolished();
    addButton_->setFixedSize(44, buyer_->sizeHint().height());
    second->addWidget(addButton_, 0, Qt::AlignBottom);
    body()->addLayout(second);
    auto *hint = new QLabel(u"Enter adds the line · Ctrl+S saves all"_s);
    hint->setObjectName(u"demandFormHint"_s);
    hint->setProperty("role", u"caption"_s);
    body()->addWidget(hint);
    buildPendingLines();
    connect(addButton_, &QPushButton::clicked, this, &DemandLogFormDialog::addLine);
    // Enter in any field of the line adds it (a highlighted suggestion takes Enter first).
    for (QLineEdit *field : {quantity_, buyer_, notes_})
        connect(field, &QLineEdit::returnPressed, this, &DemandLogFormDialog::addLine);
    refreshLines();
    setTabOrder(item_, quantity_);
    setTabOrder(quantity_, buyer_);
    setTabOrder(buyer_, notes_);
    setTabOrder(notes_, addButton_);
}

// The count of added lines and their scrolling list.
void DemandLogFormDialog::buildPendingLines()
{
    countLabel_ = new QLabel;
    countLabel_->setObjectName(u"demandLineCount"_s);
    countLabel_->setStyleSheet(u"font-weight: 600;"_s);
    body()->addWidget(countLabel_);
    linesBox_ = new QScrollArea;
    linesBox_->setObjectName(u"demandLines"_s);
    auto *scroll = static_cast<QScrollArea *>(linesBox_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(200);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    linesColumn_ = new QVBoxLayout(content);
    linesColumn_->setContentsMargins(0, 0, 4, 0);
    linesColumn_->setSpacing(4);
    scroll->setWidget(content);
    body()->addWidget(linesBox_);
}

void DemandLogFormDialog::connectFields()
{
    connect(item_, &QComboBox::currentIndexChanged, this, [this](int index) {
        unit_->setText(index >= 0 && index < items_.size() ? items_.at(index).unit : QString());
    });
    unit_->setText(item_->currentIndex() >= 0 ? items_.at(item_->currentIndex()).unit : QString());
    connect(buyer_, &QLineEdit::textEdited, this, &DemandLogFormDialog::refreshSuggestions);
    // A suggestion chosen by the pointer; Enter is handled before the completer sees it.
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &name) { buyer_->setText(name); });
    completer_->popup()->installEventFilter(this);
    connect(changeDate_, &QPushButton::clicked, this, &DemandLogFormDialog::pickDate);
    connect(&Providers::buyer(), &BuyerProvider::changed, this, [this] {
        if (buyer_->hasFocus())
            refreshSuggestions(buyer_->text());
    });
}

// "Cancel" and "Save"/"Save All", with Ctrl+S.
void DemandLogFormDialog::buildActions()
{
    cancel_ = addTextAction(u"Cancel"_s);
    cancel_->setObjectName(u"demandCancelButton"_s);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"demandSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    saveButton_->setToolTip(isEditMode() ? u"Save (Ctrl+S)"_s : u"Save All (Ctrl+S)"_s);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] { detach(this, save()); });
    if (isEditMode()) {
        for (QLineEdit *field : {quantity_, buyer_, notes_})
            connect(field, &QLineEdit::returnPressed, this, [this] { detach(this, save()); });
    }
}

QStringList DemandLogFormDialog::buyerSuggestions(const QStringList &names, const QString &text)
{
    QStringList found;
    if (text.isEmpty())
        return found;
    const QString wanted = text.toLower();
    for (const QString &name : names) {
        if (name.toLower().contains(wanted)) {
            found.append(name);
            if (found.size() == MaxSuggestions)
                break;
        }
    }
    return found;
}

bool DemandLogFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter while the buyer's suggestions are open: a highlighted suggestion (Down, Up) is
    // taken; with none highlighted the typed text stands and Enter does what it does in the
    // field. The completer alone would pass Enter to the field first, which took the typed text.
    QAbstractItemView *popup = completer_->popup();
    if (watched != popup || event->type() != QEvent::KeyPress)
        return CardDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const QModelIndexList chosen = popup->selectionModel()->selectedIndexes();
    popup->hide();
    if (!chosen.isEmpty()) {
        buyer_->setText(chosen.first().data().toString());
        return true;
    }
    if (isEditMode())
        detach(this, save());
    else
        addLine();
    return true;
}

QStringList DemandLogFormDialog::suggestions() const
{
    return suggestionModel_->stringList();
}

QDate DemandLogFormDialog::latestDate()
{
    return QDate::currentDate().addDays(365);
}

void DemandLogFormDialog::setDemandDate(const QDate &date)
{
    date_ = date;
    dateLabel_->setText(date_.toString(u"dd MMM yyyy"_s));
    dateLabel_->setAccessibleName(u"Demand date "_s + dateLabel_->text());
}

void DemandLogFormDialog::pickDate()
{
    auto *picker = new DatePickerDialog(this, date_, latestDate());
    QPointer<DemandLogFormDialog> self(this);
    connect(picker, &QDialog::accepted, this, [self, picker] {
        if (self)
            self->setDemandDate(picker->date());
    });
    picker->open();
}

void DemandLogFormDialog::refreshSuggestions(const QString &text)
{
    QStringList names;
    for (const Buyer &b : Providers::buyer().buyers())
        names.append(b.name);
    const QStringList found = buyerSuggestions(names, text);
    suggestionModel_->setStringList(found);
    if (found.isEmpty())
        completer_->popup()->hide();
    else
        completer_->complete();
}

void DemandLogFormDialog::addLine()
{
    const auto quantity = positiveNumber(quantity_->text());
    const int index = chosenRow(item_);
    if (index < 0 || index >= items_.size() || !quantity) {
        showMessage(this, u"Select an item and enter a valid quantity"_s, 4000);
        return;
    }
    lines_.append({items_.at(index), *quantity, buyer_->text().trimmed(), notes_->text().trimmed()});
    item_->setCurrentIndex(-1);
    quantity_->clear();
    notes_->clear();
    buyer_->clear();
    suggestionModel_->setStringList({});
    completer_->popup()->hide();
    refreshLines();
    // The next line starts from the item, once the suggestions have handed the window back.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        item_->setFocus();
    });
}

void DemandLogFormDialog::removeLine(int index)
{
    if (index < 0 || index >= lines_.size() || saveButton_->isBusy())
        return;
    lines_.removeAt(index);
    refreshLines();
    // The keyboard stays in the list, on the line that took this one's place (or the one
    // before); with no line left it goes back to the item.
    QWidget *next = lines_.isEmpty()
        ? static_cast<QWidget *>(item_)
        : findChild<QPushButton *>(u"removeLine%1"_s.arg(std::min(index, int(lines_.size()) - 1)));
    (next ? next : item_)->setFocus();
}

void DemandLogFormDialog::refreshLines()
{
    const int count = int(lines_.size());
    countLabel_->setText(countText(count, u"line"_s, u"lines"_s) + u" added"_s);
    countLabel_->setVisible(count > 0);
    linesBox_->setVisible(count > 0);
    while (QLayoutItem *old = linesColumn_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const QColor muted = mutedColor();
    for (int i = 0; i < count; ++i) {
        const PendingLine &line = lines_.at(i);
        auto *row = new QWidget;
        row->setObjectName(u"demandLine%1"_s.arg(i));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 0, 2);
        layout->setSpacing(12);
        auto *name = new QLabel(line.item.name);
        name->setFont(weightedFont(QFont::Medium));
        layout->addWidget(name, 3);
        layout->addWidget(new QLabel(formatQty(line.quantity) + u' ' + line.item.unit), 2);
        auto *buyer = new QLabel(line.buyerName.isEmpty() ? u"-"_s : line.buyerName);
        buyer->setStyleSheet(u"color: %1;"_s.arg(muted.name()));
        layout->addWidget(buyer, 3);
        auto *remove = new QPushButton;
        remove->setObjectName(u"removeLine%1"_s.arg(i));
        remove->setProperty("flat", true);
        remove->setAutoDefault(false);
        remove->setIcon(Icons::icon("close"_icon, 18, &ThemeColors::error));
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove line %1: %2"_s.arg(i + 1).arg(line.item.name));
        remove->setEnabled(!saveButton_->isBusy());
        connect(remove, &QPushButton::clicked, this, [this, i] { removeLine(i); });
        layout->addWidget(remove);
        linesColumn_->addWidget(row);
    }
    linesColumn_->addStretch();
    // The list grows with its lines up to its greatest height, then scrolls. The rows are
    // measured one by one: new rows are shown only after this returns, and until then the
    // layout counts them as nothing.
    int height = 0;
    for (int i = 0; i < count; ++i)
        height += linesColumn_->itemAt(i)->widget()->sizeHint().height() + (i > 0 ? linesColumn_->spacing() : 0);
    linesBox_->setMinimumHeight(std::min(linesBox_->maximumHeight(), height));
}

void DemandLogFormDialog::setSaving(bool saving)
{
    saveButton_->setBusy(saving);
    cancel_->setEnabled(!saving);
    changeDate_->setEnabled(!saving);
    item_->setEnabled(!saving);
    quantity_->setEnabled(!saving);
    notes_->setEnabled(!saving);
    if (addButton_)
        addButton_->setEnabled(!saving);
    if (linesColumn_)
        for (QPushButton *remove : linesBox_->findChildren<QPushButton *>())
            remove->setEnabled(!saving);
}

QCoro::Task<> DemandLogFormDialog::save()
{
    if (saveButton_->isBusy())
        co_return;
    if (isEditMode())
        co_await saveEdit();
    else
        co_await saveAll();
}

QCoro::Task<> DemandLogFormDialog::saveAll()
{
    if (lines_.isEmpty()) {
        showMessage(this, u"Add at least one line before saving"_s, 4000);
        co_return;
    }
    QList<DemandLine> lines;
    for (const PendingLine &line : std::as_const(lines_))
        lines.append({line.item.id, line.quantity, line.buyerName, line.notes});
    QPointer<DemandLogFormDialog> self(this);
    setSaving(true);
    auto task = Providers::demand().addDemands(lines, date_.toString(u"yyyy-MM-dd"_s));
    const auto saved = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    // Nothing was written: the lines stay for another try.
    setSaving(false);
}

QCoro::Task<> DemandLogFormDialog::saveEdit()
{
    const auto quantity = positiveNumber(quantity_->text());
    const int index = chosenRow(item_);
    if (index < 0 || index >= items_.size() || !quantity)
        co_return;
    const DemandLine line{items_.at(index).id, *quantity, buyer_->text().trimmed(), notes_->text().trimmed()};
    QPointer<DemandLogFormDialog> self(this);
    setSaving(true);
    auto task = Providers::demand().updateDemandLine(entry_->id, line, date_.toString(u"yyyy-MM-dd"_s));
    const auto saved = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    setSaving(false);
}

std::optional<CardDialog::DiscardQuestion> DemandLogFormDialog::discardQuestion() const
{
    if (isEditMode() || lines_.isEmpty())
        return std::nullopt;
    const QString lines = countText(lines_.size(), u"line"_s, u"lines"_s);
    return DiscardQuestion{u"Discard Demand"_s, u"Discard the %1 not saved?"_s.arg(lines)};
}

bool DemandLogFormDialog::closingBlocked() const
{
    return saveButton_->isBusy();
}
