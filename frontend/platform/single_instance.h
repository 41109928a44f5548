// One running copy of the program at a time, by a lock file that only a
// live holder keeps: a copy that died leaves a lock the next one takes over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace dalvex {

class SingleInstance {
public:
    explicit SingleInstance(const QString &lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True only when a live process holds the lock; a lock that cannot be
    // made at all does not keep the operator out.
    bool anotherCopyRunning();
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace dalvex
