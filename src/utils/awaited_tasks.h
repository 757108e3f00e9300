#pragma once

// Included before anything else in every file (see cmake/QuorvelCommon.cmake): a coroutine
// task whose result is dropped does not compile. Await it, or start it with detach(), which
// reports its failure.
namespace QCoro {
template <typename T>
class [[nodiscard]] Task;
} // namespace QCoro
