#include "single_instance.h"

#include <QLockFile>

namespace dalvex {

SingleInstance::SingleInstance(const QString &lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath))
{
    // A running copy may hold the lock for days: only a dead holder makes it
    // stale.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::anotherCopyRunning()
{
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return false;
    return m_lock->error() == QLockFile::LockFailedError;
}

void SingleInstance::release() { m_lock->unlock(); }

} // namespace dalvex
