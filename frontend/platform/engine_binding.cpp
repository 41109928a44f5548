#include "engine_binding.h"

#include "zumow32d.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <array>
#include <cstdint>

namespace dalvex {
namespace {

using ExecZumoFn = std::int32_t (*)(void *, const char *, char *);
using AbortZumoFn = std::int32_t (*)();
using GetZumoDllVersionFn = char *(*)(char *);
using GetZumoRunReportFn = std::int32_t (*)(ZumoRunReport *, std::uint32_t);

// The result buffer the engine writes into; it needs 13 bytes, the callers
// have always handed over 100.
constexpr int kBufferSize = 100;

QLibrary &engineLibrary()
{
    static QLibrary library;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // Next to the program first: a copy of the program finds its own engine
        // before any other one installed on the system.
        // An installed program keeps it in ../lib beside bin/.
        if (QCoreApplication::instance()) {
            const QDir programDir(QCoreApplication::applicationDirPath());
            for (const QString &candidate : {programDir.filePath(QStringLiteral("Zumow32d")),
                     programDir.filePath(QStringLiteral("../lib/Zumow32d"))}) {
                library.setFileName(candidate);
                if (library.load())
                    return library;
            }
        }
        library.setFileName(QStringLiteral("Zumow32d"));
        library.load();
    }
    return library;
}

template <typename Fn>
Fn entry(const char *name)
{
    QLibrary &library = engineLibrary();
    if (!library.isLoaded())
        return nullptr;
    return reinterpret_cast<Fn>(library.resolve(name));
}

} // namespace

int CallExecZumo(const QString &options, QString &buffer, QWidget *owner)
{
    static const auto exec = entry<ExecZumoFn>("ExecZumo");
    if (!exec)
        return kEngineMissing;
    std::array<char, kBufferSize + 1> result{};
    const QByteArray narrow = buffer.toLocal8Bit().left(kBufferSize);
    std::copy(narrow.begin(), narrow.end(), result.begin());
    const QByteArray optionText = options.toLocal8Bit();
    const std::int32_t code = exec(owner, optionText.constData(), result.data());
    result.back() = '\0';
    buffer = QString::fromLocal8Bit(result.data());
    return code;
}

int CallAbortZumo()
{
    static const auto abort = entry<AbortZumoFn>("AbortZumo");
    return abort ? abort() : kEngineMissing;
}

QString CallGetZumoDllVersion()
{
    static const auto version = entry<GetZumoDllVersionFn>("GetZumoDllVersion");
    if (!version)
        return {};
    std::array<char, kBufferSize + 1> buffer{};
    buffer.fill(' ');
    buffer.back() = '\0';
    version(buffer.data());
    // The answer ends at its first NUL; the blanks behind it are not part of it.
    return QString::fromLocal8Bit(buffer.data());
}

bool CallGetZumoRunReport(ZumoRunReport &report)
{
    static const auto get = entry<GetZumoRunReportFn>("GetZumoRunReport");
    report = ZumoRunReport{};
    return get && get(&report, static_cast<std::uint32_t>(sizeof report)) == 0;
}

QString reportedNameFromBuffer(const QString &buffer)
{
    // An 8.3 name holds no blank, so trailing blanks are never part of one.
    qsizetype end = buffer.size();
    while (end > 0 && buffer.at(end - 1) == QLatin1Char(' '))
        --end;
    return buffer.left(end);
}

} // namespace dalvex
