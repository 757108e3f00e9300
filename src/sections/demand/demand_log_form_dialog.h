#pragma once

#include "models/demand_entry.h"
#include "models/item.h"
#include "models/demand_lines.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class BusyButton;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QVBoxLayout;

// Records buyers' demand. Add mode (no entry) gathers lines and saves them all with one
// demand date; edit mode changes one entry.
class DemandLogFormDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit DemandLogFormDialog(QWidget *context, std::optional<DemandEntry> entry = std::nullopt);

    // Buyer names offered for typed text: those containing it (any case), list order, at most 8.
    static QStringList buyerSuggestions(const QStringList &names, const QString &text);

    bool isEditMode() const { return entry_.has_value(); }
    QDate demandDate() const { return date_; }
    void setDemandDate(const QDate &date);
    static QDate latestDate();
    int lineCount() const { return int(lines_.size()); }
    QStringList suggestions() const;

protected:
    // Added lines that are not saved are discarded only when confirmed.
    std::optional<DiscardQuestion> discardQuestion() const override;
    bool closingBlocked() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PendingLine
    {
        Item item;
        double quantity = 0.0;
        QString buyerName;
        QString notes;
    };

    void buildDateRow();
    QWidget *prepareFields();
    void buildEditFields(QWidget *quantityBox);
    void buildLineEntry(QWidget *quantityBox);
    void buildPendingLines();
    void connectFields();
    void buildActions();
    void addLine();
    void removeLine(int index);
    void refreshLines();
    void refreshSuggestions(const QString &text);
    void setSaving(bool saving);
    void pickDate();
    QCoro::Task<> save();
    QCoro::Task<> saveAll();
    QCoro::Task<> saveEdit();

    std::optional<DemandEntry> entry_;
    QList<Item> items_;
    QList<PendingLine> lines_;
    QDate date_;
    QLabel *dateLabel_;
    QPushButton *changeDate_;
    QComboBox *item_;
    QLineEdit *quantity_;
    QLabel *unit_;
    QLineEdit *buyer_;
    QCompleter *completer_;
    QStringListModel *suggestionModel_;
    QLineEdit *notes_;
    QPushButton *addButton_ = nullptr;
    QLabel *countLabel_ = nullptr;
    QWidget *linesBox_ = nullptr;
    QVBoxLayout *linesColumn_ = nullptr;
    QPushButton *cancel_;
    BusyButton *saveButton_;
};
