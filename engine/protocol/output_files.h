// Output of a receiving run: the received file and its field definition file.
//
// Records go into a temporary file made beside the target, so the target
// (and its ".FLD") change only when the whole transfer succeeded:
//   open(target, append)  at the accepted header: makes the temporary
//   appendRecord(line)    per accepted data block; records are gathered
//                         in memory and written a buffer at a time, when
//                         the line is quiet (writeOut) and at prepare, not
//                         one system call each
//   prepare(fld)          before the last record is acknowledged, so a full
//                         disk or a write fault is still told to the
//                         terminal by the protocol
//   install()             once the terminal has closed: only renames and
//                         the directory's sync remain
//   commit(fld)           prepare and install in one
//   destructor / discard()  removes whatever temporary is left
// Every failure is 71 (Er_PATH), or 72 (Er_DISKFULL) when the disk is full.
//
// What is left on disk when a step fails:
//   prepare, in this order:
//     the gathered records written and synced
//     (append to an existing target) the old target and the records
//       copied into a second temporary, synced; it replaces the first
//     the temporary given the mode of the file it replaces
//     (with a ".FLD") its text written into a temporary of its own,
//       synced, with the mode of the ".FLD" it replaces
//   A failed step removes every temporary: the target and its ".FLD" are
//   as they were, and nothing of the run is left.
//   install, in this order:
//     `mayReplace` asked: no gives 77, nothing replaced
//     (with a ".FLD" and an existing target) a hard link to the old target
//       kept, so the next step can be undone
//     the temporary renamed over the target: a failure leaves the target
//       and its ".FLD" as they were
//     the ".FLD" temporary renamed over the ".FLD": a failure puts the old
//       target back from its link (removes the new one when there was
//       none); where the file system has no hard links, the new target
//       stays beside the old ".FLD"
//     the directory synced, best effort: the files are in place already
//   Afterwards, success or not, no temporary and no link is left.
//
// Temporaries are named ".zumo-XXXXXX" and locked (flock) while their run
// lives; open() first removes the unlocked ones a killed run left behind.
#pragma once

#include "zumo/result_codes.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zumo::protocol {

// What the field definition file of a received data file says.
struct FieldDefinition {
    std::string fileName; // name and extension, as the system formed them;
                          // the definition file is this name with ".FLD"
    unsigned long records = 0;
    std::vector<unsigned> fieldLengths;
};

// The lines of a field definition file, CR LF ended. `modified` is the
// received file's modification time (no date line when null).
std::string fieldDefinitionText(const FieldDefinition &fld, const std::time_t *modified, unsigned long size);

// A temporary file of this run: its name (empty once renamed to its final
// name) and its open, locked descriptor.
struct Temporary {
    std::string path;
    int fd = -1;
};

class ReceivedFile {
public:
    ReceivedFile() = default;
    ~ReceivedFile();
    ReceivedFile(const ReceivedFile &) = delete;
    ReceivedFile &operator=(const ReceivedFile &) = delete;

    // `target` is the path as formed; an existing file of that name in
    // another case is used instead. Returns 0, 71 or 72.
    ResultCode open(const std::string &target, bool append);
    bool isOpen() const { return m_temp.fd >= 0; }
    bool targetExisted() const { return m_existed; }
    const std::string &targetPath() const { return m_target; }

    // Adds one whole line; 0, 71 or 72. A write fault of gathered lines
    // shows here (from then on) or at commit.
    ResultCode appendRecord(std::span<const std::uint8_t> line);

    // Writes the gathered lines now: 0, or the code of the first failed
    // write (kept, and given again by every later call).
    ResultCode writeOut();

    // Makes everything durable that install() will put in place (and the
    // ".FLD" text of `fld` unless null); 0, 71 or 72.
    ResultCode prepare(const FieldDefinition *fld);
    bool isPrepared() const { return m_prepared; }

    // Renames the prepared temporaries into place; 0, 71 or 72, or 77 when
    // `mayReplace` (asked right before anything is replaced) says no.
    ResultCode install(const std::function<bool()> &mayReplace = {});

    // prepare() and install() in one.
    ResultCode commit(const FieldDefinition *fld, const std::function<bool()> &mayReplace = {});

    // Drops the records received so far; the target is untouched.
    void discard();

    // Lines gathered before a write: a few thousand short records.
    static constexpr std::size_t kBufferSize = 64 * 1024;

private:
    ResultCode flush();
    // The steps of prepare() and install(), in their order.
    ResultCode writeRecords();
    ResultCode mergeWithOldTarget();
    ResultCode giveTargetMode();
    ResultCode writeFieldDefinition(const FieldDefinition &fld);
    std::string keepOldTarget();
    ResultCode putFileInPlace();
    ResultCode putFieldDefinitionInPlace(std::string &oldTargetLink);

    std::string m_target;
    std::string m_directory;
    Temporary m_temp;
    Temporary m_fldTemp;   // the prepared ".FLD", if one is wanted
    std::string m_fldPath; // where it goes
    bool m_prepared = false;
    bool m_append = false;
    bool m_existed = false;
    std::vector<std::uint8_t> m_pending;  // lines not yet written to m_temp
    ResultCode m_writeFault = Er_NOERROR; // the first failed write's code
};

} // namespace zumo::protocol
