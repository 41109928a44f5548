// A MessageSink that records what the window would show, and a fixture with
// a program directory of its own.
#pragma once

#include "messages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace dalvex::test {

struct RecordingSink : MessageSink {
    struct Box {
        QString title, text;
        MessageIcon icon;
    };
    void appendTextLog(const QString &text) override { textLog.append(text); }
    void showMessageBox(const QString &title, const QString &text, MessageIcon icon) override
    {
        boxes.push_back({title, text, icon});
    }
    void beep() override { ++beeps; }

    QStringList textLog;
    std::vector<Box> boxes;
    int beeps = 0;
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// "yyyy.mm.dd hh:mm:ss" as a pattern.
inline const QString kStampPattern = QStringLiteral(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d)");

class MessagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programDir.isValid());
        messages.batchMode = false;
        messages.programDir = m_programDir.path() + u'/';
    }

    QString logFile() const { return m_programDir.filePath(QStringLiteral("LOG.txt")); }
    QString log() const { return QString::fromUtf8(readAll(logFile())); }

    // The whole log matches `entries`, each a pattern of one entry after its stamp.
    void expectLog(const QStringList &entries) const
    {
        QString pattern = QStringLiteral("^");
        for (const QString &e : entries)
            pattern += kStampPattern + e;
        pattern += u'$';
        EXPECT_TRUE(QRegularExpression(pattern).match(log()).hasMatch()) << "log:\n"
                                                                         << log().toStdString() << "\npattern:\n"
                                                                         << pattern.toStdString();
    }

    QTemporaryDir m_programDir;
    QTemporaryDir m_sendDir; // a directory apart from the program's
    RecordingSink sink;
    Messages messages{sink};
};

} // namespace dalvex::test
