#include "widgets/loading_state.h"

#include "theme/app_theme.h"
#include "widgets/spinner.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoadingState::LoadingState(const QString &loadingText, const QString &failedText, QWidget *parent)
    : QWidget(parent),
      loadingText_(loadingText),
      failedText_(failedText),
      spinner_(new Spinner(this)),
      label_(new QLabel(loadingText, this))
{
    setObjectName(u"loadingState"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    label_->setObjectName(u"loadingStateText"_s);
    label_->setAlignment(Qt::AlignHCenter);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    layout->addStretch();
    setAccessibleName(loadingText);
    restyle();
}

void LoadingState::setFailed(bool failed)
{
    spinner_->setVisible(!failed);
    label_->setText(failed ? failedText_ : loadingText_);
    setAccessibleName(label_->text());
}

void LoadingState::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void LoadingState::restyle()
{
    label_->setStyleSheet(u"font-size: 11pt; color: %1;"_s.arg(AppTheme::current().outline.name()));
}
