// Recursive mutual-exclusion semaphores with time-outs, and detached threads.
#include "internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <new>
#include <pthread.h>

// Wraps a recursive pthread mutex as a semaphore handle, and starts detached threads through a
// small heap-allocated start record. A handle comes from semMCreate, is taken and given by the
// same thread as many times as it was taken, and is freed by semDelete. Failures come back as
// ERROR (a null handle from semMCreate) with the reason in errno, since pthread calls return their
// error code instead of setting errno.
struct dorn_sem {
    pthread_mutex_t mutex;
};

namespace {

struct ThreadStart {
    void (*routine)(void *);
    void *arg;
};

void *threadMain(void *p)
{
    // Copied and freed before the call, because the routine may leave through _endthread and not
    // come back here.
    ThreadStart start = *static_cast<ThreadStart *>(p);
    delete static_cast<ThreadStart *>(p);
    start.routine(start.arg);
    return nullptr;
}

}  // namespace

extern "C" {

SEM_ID semMCreate(int)
{
    SEM_ID sem = new (std::nothrow) dorn_sem;
    if (!sem) {
        errno = ENOMEM;
        return nullptr;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&sem->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete sem;
        errno = rc;
        return nullptr;
    }
    return sem;
}

STATUS semTake(SEM_ID sem, int timeout)
{
    if (!sem) {
        errno = EINVAL;
        return ERROR;
    }
    int rc;
    if (timeout < 0) {
        rc = pthread_mutex_lock(&sem->mutex);
    } else if (timeout == 0) {
        rc = pthread_mutex_trylock(&sem->mutex);
        // The holder's own trylock succeeds on a recursive mutex, so EBUSY means another thread
        // has it; callers see the same ETIMEDOUT as after a timed wait.
        if (rc == EBUSY)
            rc = ETIMEDOUT;
    } else {
        struct timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeout / 1000;
        // The timeout is in milliseconds: 2300 taken at 10.9 s gives 12 s and 1200000000 ns, which
        // the carry below turns into 13.2 s. An out-of-range tv_nsec would be refused with EINVAL.
        until.tv_nsec += long(timeout % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec++;
            until.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_clocklock(&sem->mutex, CLOCK_MONOTONIC, &until);
    }
    if (rc != 0) {
        errno = rc;
        return ERROR;
    }
    return OK;
}

STATUS semGive(SEM_ID sem)
{
    if (!sem) {
        errno = EINVAL;
        return ERROR;
    }
    int rc = pthread_mutex_unlock(&sem->mutex);   // EPERM when not the holder
    if (rc != 0) {
        errno = rc;
        return ERROR;
    }
    return OK;
}

STATUS semDelete(SEM_ID sem)
{
    if (!sem) {
        errno = EINVAL;
        return ERROR;
    }
    int rc = pthread_mutex_destroy(&sem->mutex);
    if (rc != 0) {
        errno = rc;   // still held: left as it is
        return ERROR;
    }
    delete sem;
    return OK;
}

STATUS _beginthread(void (*routine)(void *), unsigned stackSize, void *arg)
{
    if (!routine) {
        errno = EINVAL;
        return ERROR;
    }
    ThreadStart *start = new (std::nothrow) ThreadStart{routine, arg};
    if (!start) {
        errno = ENOMEM;
        return ERROR;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody keeps the thread id, so no join could release the thread's resources.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0)
        pthread_attr_setstacksize(&attr, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
    pthread_t tid;
    int rc = pthread_create(&tid, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread was started, so threadMain will not free the record.
        delete start;
        errno = rc;
        return ERROR;
    }
    return OK;
}

void _endthread(void)
{
    pthread_exit(nullptr);
}

}  // extern "C"
