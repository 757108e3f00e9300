// Must not compile: a coroutine task whose result is dropped. Built only by the test
// dropped_task_does_not_build, which expects the compiler to refuse it.
#include <QCoroTask>

QCoro::Task<> work()
{
    co_return;
}

void caller()
{
    work();
}
