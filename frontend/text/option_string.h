// The option string handed to the engine, built from values only.
//
//   portOptionsText(false, item, 1, 115200)        "+p1 +b115200 "
//   portOptionsText(true, "+I\"x.so\" ", 2, 9600)  "+I\"x.so\" +p2 +b9600 "
//   withPortOverride("+p1 +b9600 ", "COM3")        "+p3 +b9600 " (no "+p": unchanged)
//   transferOptions("+p1 +b9600 ", "+F30", "/w/A B.DAT")
//                                                  "+p1 +b9600 +F30 \"/w/A B.DAT\""
//   withDirection(options, Direction::Receive)     options + " +R" (sending: " -R")
#pragma once

#include <QString>

namespace dalvex {

enum class Direction { Send = 1, Receive = 2 };

QString portOptionsText(bool infrared, const QString &infraredItem, int port, int speed);
QString withPortOverride(const QString &portOptions, const QString &portItem);
QString transferOptions(const QString &portOptions, const QString &options, const QString &path);
QString withDirection(const QString &options, Direction direction);

} // namespace dalvex
