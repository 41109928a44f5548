// The operator program's texts as the tests expect them: looked up in the
// program's own catalogue by message number (or in its result table by
// result code), never copied, so a text edit breaks only the catalogue's own
// test. Language 0 is Slovenian, 1 Croatian. Safe in static tables of
// cases: an unknown number gives a text no log holds, and fails the test
// that looks it up.
#pragma once

#include "message_catalogue.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace dalvex::test {

inline constexpr int kSlovenian = 0;
inline constexpr int kCroatian = 1;

// The title of catalogue message `number`: the box's caption and the head of
// its LOG.txt entry.
inline QString messageTitle(int number, int language = kSlovenian)
{
    const CatalogueEntry *entry = findCatalogueEntry(number);
    if (entry == nullptr || entry->title.at(static_cast<std::size_t>(language)) == nullptr) {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << "no title of message " << number;
        return QStringLiteral("<no title of message %1>").arg(number); // matches no log
    }
    return QString::fromUtf8(entry->title.at(static_cast<std::size_t>(language)));
}
inline std::string messageTitleText(int number, int language = kSlovenian)
{
    return messageTitle(number, language).toStdString();
}

// The text of catalogue message `number` with `values` put in, lines joined
// by CR LF as LOG.txt holds them.
inline QString messageText(int number, const MessageArgs &values = {}, int language = kSlovenian)
{
    const CatalogueEntry *entry = findCatalogueEntry(number);
    return entry ? catalogueText(*entry, language, values) : QStringLiteral("<no message %1>").arg(number);
}

// The first line of the message's LOG.txt entry after its time stamp.
inline QString logEntryHead(int number, int language = kSlovenian)
{
    return QStringLiteral(" - ") + messageTitle(number, language) + QStringLiteral("\r\n");
}

// The whole LOG.txt entry of the message after its time stamp.
inline QString logEntry(int number, const MessageArgs &values = {}, int language = kSlovenian)
{
    return logEntryHead(number, language) + messageText(number, values, language) + QStringLiteral("\r\n\r\n");
}

// The text as a box or the batch pane shows it: lines joined by "\n".
inline QString screenTextOf(int number, const MessageArgs &values = {}, int language = kSlovenian)
{
    return messageText(number, values, language).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The heading of result code `code` (the notices of a list run's copies).
inline QString resultHeading(int code, int language = kSlovenian)
{
    return QString::fromUtf8(findResultEntry(code).heading.at(static_cast<std::size_t>(language)));
}
inline std::string resultHeadingText(int code, int language = kSlovenian)
{
    return resultHeading(code, language).toStdString();
}

} // namespace dalvex::test
