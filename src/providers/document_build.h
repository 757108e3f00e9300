#pragma once

#include "models/business.h"

#include <QByteArray>
#include <QFuture>

#include <functional>
#include <optional>

// How a state holder builds a long document without holding the window or the store: the
// business profile is read on the store thread (a short call), then the layout runs on a
// worker thread.
namespace DocumentBuild {

// The future's progress runs from 0 to this, the share of the document laid out.
inline constexpr int ProgressRange = 100000;

// The layout, told of each page; it returns false when the build is to stop.
using Layout = std::function<QByteArray(const std::optional<Business> &business,
                                        const std::function<bool(int page, double done)> &progress)>;

// Starts the build. The future reports its progress with the number of the page being laid
// out as the progress text, and can be cancelled: the layout stops at the next page and the
// future ends without a result. A failure arrives as StoreError.
QFuture<QByteArray> start(Layout layout);

// Called on the worker as each page is begun: lets a test make a build last long enough to
// watch it. Empty in the program.
void setPageHook(std::function<void(int page)> hook);

} // namespace DocumentBuild
