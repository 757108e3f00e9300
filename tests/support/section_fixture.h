#pragma once

#include "providers/providers.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QDialog>

#include <memory>

// The store and the holders of a test that shows a section: a fresh store and fresh holders
// for each test function, and at its end the dialogs left open closed and deleted, then the
// window, the holders and the store dropped in that order (the window uses the holders, the
// holders the store).
class SectionFixture
{
public:
    void setUp()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        Providers::reset();
    }

    template <typename Window> void tearDown(std::unique_ptr<Window> &window)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        Providers::reset();
        store_.reset();
    }

    TempStore &store() { return *store_; }

private:
    std::unique_ptr<TempStore> store_;
};
