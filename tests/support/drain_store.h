#pragma once

#include "services/database_service.h"

#include <QCoreApplication>

// Lets every store call issued so far finish and their answers reach the window's thread, so
// that a test can tell that something did not happen without sleeping for it: store calls run
// in the order issued, and what was not done by the time an empty call comes back was not asked.
inline void drainStore()
{
    DatabaseService::instance().run([] {}).waitForFinished();
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
