// Where the copy step may put files: below a copy root. The receiving
// working directory is always one; the operator adds more with the setting
// "CopyRoots" (";" between paths) and $DALVEX_COPY_ROOTS (":" between
// paths, as in PATH). Only absolute roots count; a root is cleaned of ".",
// ".." and doubled "/" as written, and is trusted as it stands.
//
//   copyRoots("/p/IN/", "/srv/a;rel;/srv/b/", "/x")   {"/p/IN", "/srv/a", "/srv/b", "/x"}
//
// The terminal's target is checked by its text alone here, before anything
// on disk is touched: a target with a ".." component or a control character
// is refused whatever it resolves to, and it must lie inside a root.
//
//   placeUnderRoot({"/p/IN"}, "/p/IN/KAM/X")  Inside, root "/p/IN", below {"KAM","X"}
//   placeUnderRoot({"/p/IN"}, "/p/IN/../x")   ClimbsUp
//   placeUnderRoot({"/p/IN"}, "/p/INX")       Outside
#pragma once

#include <QString>
#include <QStringList>

namespace dalvex {

QStringList copyRoots(const QString &receiveDir, const QString &setting, const QString &environment);

struct RootedPath {
    QString root;      // the root it lies in, without a final "/"
    QStringList below; // the directories under the root, in order
};

enum class Placement { Inside, Outside, ClimbsUp, BadCharacter };
Placement placeUnderRoot(const QStringList &roots, const QString &absolutePath, RootedPath &placed);

} // namespace dalvex
