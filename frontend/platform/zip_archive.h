// One file in a zip archive of its own, as the archive folder keeps every
// transferred file.
//
//   writeSingleFileZip(archive, source, entry, reason)
//       the archive holds `source` as its only entry, named `entry` (no
//       directory part), deflated at level 9. It is built under a temporary
//       name beside the archive and renamed into place, so a failure leaves
//       neither a partial archive nor the temporary file; an archive of the
//       same name is replaced. False with `reason` (no paths) set when it failed.
#pragma once

#include <QString>

namespace dalvex {

bool writeSingleFileZip(
    const QString &archivePath, const QString &sourcePath, const QString &entryName, QString &reason);

} // namespace dalvex
